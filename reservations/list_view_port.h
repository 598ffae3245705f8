// What the reservations code needs of the list view, as a port: the real list
// view plugs in its functions when it exists, tests plug in fakes.
#pragma once
#include <stdint.h>

struct ListViewPort {
    void* Context;
    // Removes every row.
    void (*DeleteAllRows)(void* context);
    // Adds the row for table index index; non-zero when the row was inserted.
    int (*InsertListRow)(void* context, int32_t index);
};

// The port in use. A missing function means there is no list view to keep in
// step: removing rows does nothing and every insertion succeeds.
extern ListViewPort ListView;

// Copies port into ListView; null detaches the list view.
void SetListViewPort(const ListViewPort* port);
