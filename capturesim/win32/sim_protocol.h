// How tests and tools talk to the capture simulator (V-Osprin.exe).
//
// Start-up: the launcher starts it with no command line, so it reads its
// start-up behaviour from SimConfigFileName in the exe's own folder (or from
// the file named by the environment variable SimConfigEnvVar, which a child
// inherits), section SimConfigSection, keys below. A missing file or key
// means the default in brackets.
//
// Run time: WM_COPYDATA to the main window (class "ThunderRT6FormDC"), with
// COPYDATASTRUCT.dwData = one of SimCommand and lpData/cbData = its text (a
// decimal number where one is taken; no terminator needed). The result is 1
// when the command was taken, 0 when not; SimQuery returns the value asked for.
#pragma once

inline constexpr char SimConfigFileName[] = "V-Osprin.sim.ini";
inline constexpr char SimConfigEnvVar[] = "VOSPRIN_SIM_INI";
inline constexpr char SimConfigSection[] = "Simulator";

// Keys, all decimal integers.
inline constexpr char SimKeyStartDelayMs[] = "StartDelayMs";          // [0] until the main window exists
inline constexpr char SimKeyVersionAdvice[] = "VersionAdvice";        // [0] 1: the advice box comes first
inline constexpr char SimKeyCamLinkTicked[] = "CamLinkTicked";        // [1] the camera-link box at start
inline constexpr char SimKeyHiddenControls[] = "HiddenControls";      // [0] bit (1 << SimControl) per hidden control
inline constexpr char SimKeyBytesPerSecond[] = "BytesPerSecond";      // [1000] growth of the recorded file
inline constexpr char SimKeyRecordDelayMs[] = "RecordDelayMs";        // [0] click to recording; -1: never
inline constexpr char SimKeyFileNameRefusals[] = "FileNameRefusals";  // [0] WM_SETTEXTs refused; -1: all
inline constexpr char SimKeyLayout[] = "Layout";                      // [-1] control ids; -1: by file version
// How strict it is (CaptureModelConfig tells each in full). KindModel=1 sets
// every one of them to the kind model's way first (UseKindModel); any of them
// given as well overrides that.
inline constexpr char SimKeyKindModel[] = "KindModel";                          // [0]
inline constexpr char SimKeyRecordsWithoutDevice[] = "RecordsWithoutDevice";    // [1]
inline constexpr char SimKeyFailureBoxDelayMs[] = "FailureBoxDelayMs";          // [0] -1: box first, end at its close
inline constexpr char SimKeyRenameDelayMs[] = "RenameDelayMs";                  // [0] stop to full name
inline constexpr char SimKeyHoldsFileUntilNamed[] = "HoldsFileUntilNamed";      // [0] stopped file open until named
inline constexpr char SimKeyBoxCloseIgnores[] = "BoxCloseIgnores";              // [0] SC_CLOSEs each box ignores
inline constexpr char SimKeyLossEndsRecording[] = "LossEndsRecording";          // [0]
inline constexpr char SimKeyLostStatusBoxes[] = "LostStatusBoxes";              // [15] bit n: status box n + 1
inline constexpr char SimKeyPendingClickRetakesName[] = "PendingClickRetakesName";  // [1]
inline constexpr char SimKeyStopCancelsPendingStart[] = "StopCancelsPendingStart";  // [1]
inline constexpr char SimKeyNameReadAtStart[] = "NameReadAtStart";              // [0]
inline constexpr char SimKeyControlsDelayMs[] = "ControlsDelayMs";              // [0] main window to visible controls
inline constexpr char SimKeyStallFile[] = "StallFile";                          // [0] 1: the disk is full from the start
inline constexpr char SimKeyAnswerDelayMinMs[] = "AnswerDelayMinMs";            // [0] each answer to us takes
inline constexpr char SimKeyAnswerDelayMaxMs[] = "AnswerDelayMaxMs";            // [0]   between min and max ms
inline constexpr char SimKeyAnswerDelaySeed[] = "AnswerDelaySeed";              // [1] of the delays' generator
inline constexpr char SimKeyBoxesAtRecordPress[] = "BoxesAtRecordPress";        // [0] next record clicks showing a box
// The one text key [none]: a file to which every button click is appended as
// the simulator receives it, one line "<button> <local FILETIME ticks>\r\n",
// the button being "record", "stop" or "camlink", the time from GetLocalTime
// (the clock the recorder schedules by). Benchmarks time the recorder with it.
inline constexpr char SimKeyClickLog[] = "ClickLog";

enum SimCommand {
    SimCmdShowMessage = 1,     // text: a message box with that text
    SimCmdStopBySelf = 2,      // a recording ends as after a stop click
    SimCmdLoseDevice = 3,      // status boxes empty, the file stops growing
    SimCmdRestoreDevice = 4,
    SimCmdVanish = 5,          // replies, then exits at once: the file keeps its short name
    SimCmdRefuseFileName = 6,  // text: so many next WM_SETTEXTs on the file-name box fail; -1: all
    SimCmdSetRecordDelay = 7,  // text: ms from a record click to recording; -1: never starts
    SimCmdHideControl = 8,     // text: a SimControl index
    SimCmdShowControl = 9,     // text: a SimControl index
    SimCmdHang = 10,           // text: ms; replies, then answers no message for that long
    SimCmdQuery = 11,          // text: a SimQueryItem; returns its value
    SimCmdFail = 12,           // text: the recording fails: it ends as a stop and a box tells why (FailureBoxDelayMs)
    // Each takes a decimal number and sets the CaptureModelConfig item of
    // the same name; it counts from the next thing it governs.
    SimCmdSetRecordsWithoutDevice = 13,
    SimCmdSetFailureBoxDelay = 14,
    SimCmdSetRenameDelay = 15,
    SimCmdSetBoxCloseIgnores = 16,
    SimCmdSetLossEndsRecording = 17,
    SimCmdSetLostStatusBoxes = 18,
    SimCmdSetStopCancelsPendingStart = 19,
    SimCmdStallFile = 20,        // text "1": the disk is full, the file stops growing; "0": space again
    SimCmdSetAnswerDelay = 21,   // text "min max": ms each answer to another process takes
    // text "count [box text]": so many next record clicks each show a box and
    // start only once it has closed; without a box text, the one set before.
    SimCmdBoxAtRecordPress = 22,
    SimCmdFlapDevice = 23,       // text "period for": the device goes and comes back every period ms, for that long
};

enum SimQueryItem {
    SimQueryRecordState = 0,     // SimRecordState
    SimQueryBytesWritten = 1,    // of the current or last recording (low 31 bits)
    SimQueryLayout = 2,          // 0 or 1
    SimQueryDeviceConnected = 3, // 0 or 1
    SimQueryBoxCount = 4,        // message boxes shown or waiting
    SimQueryFileVersionMajor = 5,
    SimQueryAdviceAnswer = 6,    // SimIdNo or SimIdYes once the version advice is answered; 0 before
    SimQueryFileNamed = 7,       // 1 once the last recording's file has its full name
    SimQueryFileStalled = 8,     // 0 or 1
};
