// A UiPort that keeps every effect in order, so a recorder test can compare
// the sequence the UI saw, and that answers the two questions from settable
// flags.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "recorder/ports.h"
#include "recorder/recording_hold.h"

enum UiEffectKind : int32_t {
    UiRefreshRow,          // Value: the row
    UiDeselectRow,         // Value: the row
    UiEnableAbortButton,   // Value: 1 enabled, 0 disabled
    UiEnableEditorFields,  // Value: 1 enabled, 0 disabled
    UiSetTitle,            // Text
    UiSetTrayTip,          // Text
};

struct UiEffect {
    UiEffectKind Kind;
    int32_t Value;
    std::string Text;
};

class FakeUi {
public:
    UiPort Port();

    BOOL ChangeEnabled = TRUE;       // what IsChangeEnabled answers
    BOOL MainWindowVisible = TRUE;   // what IsMainWindowVisible answers

    std::vector<UiEffect> Effects;
    // Every Notify, apart from Effects: Value the NoticeKind, Text its text.
    std::vector<UiEffect> Notices;
    // Every HoldChanged, apart from Effects: the hold published at the call.
    std::vector<RecordingHold> HoldChanges;

    // Views on Effects.
    std::vector<std::string> Texts(UiEffectKind kind) const;  // titles or tray tips, in order
    std::vector<int32_t> Values(UiEffectKind kind) const;     // rows or enable states, in order
    std::string LastTitle() const;
    // One line per effect ("title 予約なし", "refresh 2", "abort 1"...), for failure messages.
    std::string Describe() const;
};
