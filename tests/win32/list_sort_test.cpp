// Header-click sorts over a real list view while another thread writes
// outcomes back the way RecorderThread does: no write is lost to the
// reordering, and none lands on another reservation.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recorder/recorder_state.h"
#include "reservations/ordering.h"
#include "reservations/reservation_table.h"
#include "tests/support/records.h"
#include "ui/ui.h"

namespace {

// Runs the list's column sort against a hidden list view and the global reservation table. The
// fixture fills both with the same 30 records, row i showing record i, and resets the globals that
// the sort takes as its input. One test has a second thread rewriting one record's result under
// the table lock during 200 sorts, then checks the table by Id; the other follows the editor's
// index and the row selection through two sorts.
class ListSort : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        MainWindow = parent_;
        ReservationListView = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 400, 300, parent_,
                                              nullptr, nullptr, nullptr);
        // Sorting changes these keys, so each test starts from the same order; the two clicks on
        // column 0 below depend on it.
        for (int i = 0; i < 5; ++i) SortKeys[i] = i + 1;
        EditorIndex = -1;
        for (int i = 0; i < 30; ++i) {
            char name[32];
            // 7 and 30 share no factor, so the 30 names all differ: i = 3 gives 21, i = 5 gives 35
            // % 30 = 05.
            snprintf(name, sizeof name, "C:\\tv\\%02d.avi", (i * 7) % 30);
            // Start days repeat after 20 records (i = 0 and i = 20 both fall on day 1) and the
            // kind is the same throughout, so those columns have ties to break.
            Reservation record = MakeRecord(name, LocalTime(2031, 1, 1 + i % 20, 0, 0), 0, (WORD)(1 + (i * 11) % 30),
                                            Daily, (DWORD)(100 + i));
            ASSERT_TRUE(AppendRecord(&Reservations, &record));
            ASSERT_TRUE(InsertListRow(i));
        }
    }
    void TearDown() override {
        FreeTable(&Reservations);
        // The table outlives the fixture, and the next SetUp counts on record i landing at index
        // i.
        Reservations.Count = 0;
        DestroyWindow(parent_);
        MainWindow = nullptr;
        ReservationListView = nullptr;
        EditorIndex = -1;
    }
    HWND parent_ = nullptr;
};

TEST_F(ListSort, RecorderWritesDuringSortsSurvive) {
    const DWORD target = 117;
    std::atomic<bool> done{false};
    std::atomic<DWORD> lastWritten{0};
    std::thread recorder([&] {
        const DWORD results[] = {Recording, Finished, Missed, Interrupted};
        for (int n = 0; !done; ++n) {
            if (!LockTable(&Reservations)) continue;
            // Noted while the lock is still held, and only for a write that found the record, so
            // after the join it is the value the table must hold.
            if (WriteResultById(&Reservations, target, results[n % 4], nullptr) >= 0) lastWritten = results[n % 4];
            UnlockTable(&Reservations);
        }
    });
    for (int click = 0; click < 200; ++click) SortByColumn(click % 5);
    done = true;
    recorder.join();

    const Reservation* records = (const Reservation*)LockTable(&Reservations);
    ASSERT_NE(nullptr, records);
    ASSERT_EQ(30, Reservations.Count.load());
    std::vector<bool> seen(30, false);
    for (int i = 0; i < 30; ++i) {
        DWORD id = records[i].Id;
        ASSERT_GE(id, 100u);
        ASSERT_LT(id, 130u);
        EXPECT_FALSE(seen[id - 100]) << "Id " << id << " twice";
        // Thirty records with distinct Ids from 100 to 129 leave no room for a lost one.
        seen[id - 100] = true;
        DWORD expected = id == target ? (Daily | lastWritten.load()) : (DWORD)Daily;
        EXPECT_EQ(expected, records[i].KindAndResult) << "Id " << id;
    }
    // The rows show the table's order: the last click sorted by kind and
    // result, so the table is in the order of the five keys.
    for (int i = 0; i + 1 < 30; ++i) EXPECT_LE(CompareReservations(i, i + 1, 0), 0) << i;
    UnlockTable(&Reservations);
}

TEST_F(ListSort, EditorsRecordMovesWithItsRow) {
    // Row 3 holds "C:\tv\21.avi"; ascending by name it goes to row 21.
    ASSERT_NE(nullptr, LockTable(&Reservations));
    EditorIndex = 3;
    // The Id identifies the record after its index has changed.
    DWORD id = ((const Reservation*)Reservations.Items.load())[3].Id;
    UnlockTable(&Reservations);
    SortByColumn(0);  // descending first
    SortByColumn(0);
    const Reservation* records = (const Reservation*)LockTable(&Reservations);
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(21, EditorIndex.load());
    EXPECT_EQ(id, records[EditorIndex].Id);
    UnlockTable(&Reservations);
    UINT state = (UINT)SendMessageA(ReservationListView, LVM_GETITEMSTATE, 21, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ((UINT)(LVIS_SELECTED | LVIS_FOCUSED), state);
}

}  // namespace
