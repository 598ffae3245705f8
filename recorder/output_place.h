// Can the recording be written where its template says: a file name that
// Windows takes as it stands, in a folder that is there. Checked at the
// launch lead of each occurrence and again before each start. A missing
// folder whose drive is there is made, every missing level of it, and the
// log says so. A folder that cannot be made, a drive that is not there and a
// name that Windows would change are logged and told when found, lead the
// countdown and the slot's status, and keep the start from being made: the
// reservation is missed for that reason of its own, never taken for a
// CaptureApp that did not record or a device that is not there.
#pragma once
#include <stdint.h>

#include "recorder/ports.h"
#include "recorder/tick_time.h"

// The log line's and the notice's reasons.
inline constexpr char FolderCreatedFormat[] = "%s 録画フォルダを作成しました";
inline constexpr char NoDriveFormat[] = "録画先のドライブ %s が見つかりません";
inline constexpr char FolderNotMadeFormat[] = "録画フォルダ %s を作成できません (%s)";
inline constexpr char NameEndsInDotOrSpaceText[] = "録画ファイル名の末尾に.か空白があります";
inline constexpr char NameIsDeviceText[] = "録画ファイル名がデバイス名です (CON, NUL, COM1など)";
// The warnings that lead the countdown and the slot's status.
inline constexpr char NoDriveWarning[] = "録画先ドライブなし";
inline constexpr char FolderNotMadeWarning[] = "録画フォルダ作成不可";
inline constexpr char BadFileNameWarning[] = "録画ファイル名不正";

// The check for CurrentReservation at the launch lead: once per occurrence
// (its Id, due and template, so that an edit is checked again). 1 when this
// call found the output unusable.
int CheckOutputAtLead(const RecorderPorts* ports, const TickTime* tick);

// The check before a start of CurrentReservation, made afresh; what it finds
// is logged and told only when it differs from the check before. 1 when the
// start may go on. Otherwise the status shows why, the tick's miss reason is
// noted, and no start is to be made in this tick.
int OutputReadyForStart(const RecorderPorts* ports, const TickTime* tick);

// The warning for CurrentReservation's occurrence as last checked, or null.
const char* OutputWarning(void);

void ResetOutputCheck(void);
