/*
 * Starts detached, so a load before any port is set fills only the table.
 */
#include "reservations/list_view_port.h"

ListViewPort ListView = {nullptr, nullptr, nullptr};

void SetListViewPort(const ListViewPort* port) {
    if (port) {
        ListView = *port;
    } else {
        ListView = ListViewPort{nullptr, nullptr, nullptr};
    }
}
