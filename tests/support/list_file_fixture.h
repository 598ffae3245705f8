// A list file in a fresh folder, the process-wide table and a fake list view
// that can refuse a row, reset around each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "reservations/list_file.h"
#include "reservations/list_view_port.h"
#include "reservations/reservation_table.h"
#include "tests/support/temp_dir.h"

struct FakeListView {
    int Rows = 0;
    int DeleteCalls = 0;
    int32_t RefuseIndex = -1;  // InsertListRow fails for this table index
};

inline void FakeDeleteAllRows(void* context) {
    FakeListView* view = (FakeListView*)context;
    view->Rows = 0;
    ++view->DeleteCalls;
}

inline int FakeInsertListRow(void* context, int32_t index) {
    FakeListView* view = (FakeListView*)context;
    if (index == view->RefuseIndex || index != view->Rows) return 0;
    ++view->Rows;
    return 1;
}

class ListFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("Tarvolin.lst");
        CopyText(ReservationListPath, sizeof ReservationListPath, path.c_str());
        ListViewPort port = {&view, FakeDeleteAllRows, FakeInsertListRow};
        SetListViewPort(&port);
    }
    void TearDown() override {
        ListCreatedBySave = 0;
        CloseReservationList();
        FreeTable(&Reservations);
        SetListViewPort(nullptr);
    }

    int LoadText(const std::string& bytes) {
        CloseReservationList();  // the file is unshared while open
        TempDir::WriteAll(path, bytes);
        return LoadReservationList();
    }
    // The file is unshared while open: close it to look at it.
    std::string ClosedFileText() {
        CloseReservationList();
        return TempDir::ReadAll(path);
    }
    static std::vector<Reservation> TableRecords() {
        std::vector<Reservation> records;
        const Reservation* items = (const Reservation*)LockTable(&Reservations);
        if (!items) return records;
        records.assign(items, items + Reservations.Count);
        UnlockTable(&Reservations);
        return records;
    }
    static std::string Line(const Reservation& record) {
        char line[320];
        size_t n = FormatListLine(&record, line, sizeof line);
        return std::string(line, n);
    }

    TempDir dir;
    std::string path;
    FakeListView view;
};
