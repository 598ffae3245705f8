#!/bin/bash
# The real Tarvolin.exe under Wine, measured from outside: its start-up to the
# tray with 0, 1,000 and 10,000 reservations (beside the start of a trivial
# program, Wine's own cost), its CPU time and memory idle in the tray with
# 1,000 reservations, and where those go (the list view's inserts, the window
# calls of one idle tick); the exit with 100,000 and 1,000,000 reservations,
# from the menu's "終了" to the process's end; the recording history window
# with 10,000 records (a year of daily recordings many times over), from the
# menu's "録画履歴..." to the window shown with its rows drawn; and real recordings against the capture simulator,
# timed from each reservation's due time to the record click and from its end
# to the stop click. In all but the recordings every reservation lies years
# ahead: nothing records and CaptureApp is never started. The recordings come
# in back-to-back rows, each due at the end of the one before it; a record
# click due at the moment of the stop before it, and that stop click, are
# figures of their own.
#
#   bench/program_bench.sh [BUILD_DIR] [SECTION...]   (default build/win32, built already)
#
# Sections, all by default, in this order: startup, listview, edits, ticks, idle
# (with its baseline and the memory), exit, history, clicks (the recordings; about 8 minutes a run).
# Runs (environment): STARTUP_RUNS=5 EXIT_RUNS=5 HISTORY_RUNS=5 HISTORY_RECORDS=10000 IDLE_RUNS=3 IDLE_SECONDS=120 IDLE_SETTLE=5
# BASELINE_RUNS=3 BASELINE_SECONDS=60 PART_RUNS=3 PART_CALLS=1000 LIST_RUNS=3 EDIT_RUNS=3 EDIT_COUNT=10
# CLICK_RUNS=1 CLICK_RECORDINGS=20 CLICK_PROGRAMS=4 CLICK_STAGGER=35 CLICK_LEAD_IN=40
# CLICK_BACK_TO_BACK=2 (recordings in each back-to-back row; 1: none back to back).
# CLICK_SIM_ANSWER_MS="" (ordinary); "MIN MAX", e.g. "300 1500": a slow CaptureApp,
# each simulator's AnswerDelayMinMs/AnswerDelayMaxMs, so that every message it
# handles for another process takes MIN to MAX ms (4,000 at most).
# Figures are medians with the worst and the best run; every run's raw line goes
# to BUILD_DIR/bench-program/raw.log (each invocation starts it afresh). Wine
# runs in a prefix of its own (BUILD_DIR/bench-wineprefix) with one persistent
# wineserver, ended at the end.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build/win32}" && pwd)
[ $# -gt 0 ] && shift
all_sections="startup listview edits ticks idle exit history clicks"
sections=${*:-$all_sections}
for s in $sections; do
    case " $all_sections " in *" $s "*) ;; *) echo "program_bench: no section '$s' (sections: $all_sections)" >&2; exit 2;; esac
done
want() { case " $sections " in *" $1 "*) return 0;; esac; return 1; }

: "${STARTUP_RUNS:=5}" "${EXIT_RUNS:=5}" "${IDLE_RUNS:=3}" "${IDLE_SECONDS:=120}" "${IDLE_SETTLE:=5}"
: "${BASELINE_RUNS:=3}" "${BASELINE_SECONDS:=60}" "${PART_RUNS:=3}" "${PART_CALLS:=1000}" "${LIST_RUNS:=3}"
: "${EDIT_RUNS:=3}" "${EDIT_COUNT:=10}"
: "${CLICK_RUNS:=1}" "${CLICK_RECORDINGS:=20}" "${CLICK_PROGRAMS:=4}" "${CLICK_STAGGER:=35}" "${CLICK_LEAD_IN:=40}"
: "${CLICK_BACK_TO_BACK:=2}" "${CLICK_SIM_ANSWER_MS:=}"

exe=$build/Tarvolin.exe
probe=$build/bench/program/tarvolin-probe.exe
trivial=$build/bench/program/trivial.exe
simulator=$build/capturesim/v3/V-Osprin.exe
answer=()
if [ -n "$CLICK_SIM_ANSWER_MS" ]; then
    if [[ $CLICK_SIM_ANSWER_MS =~ ^\ *([0-9]{1,6})\ +([0-9]{1,6})\ *$ ]] &&
        [ $((10#${BASH_REMATCH[1]})) -le $((10#${BASH_REMATCH[2]})) ]; then
        answer=($((10#${BASH_REMATCH[1]})) $((10#${BASH_REMATCH[2]})))
    else
        echo "program_bench: CLICK_SIM_ANSWER_MS is \"MIN MAX\" in ms with MIN <= MAX, not '$CLICK_SIM_ANSWER_MS'" >&2
        exit 2
    fi
fi
for f in "$exe" "$probe" "$trivial" "$simulator"; do
    [ -f "$f" ] || { echo "program_bench: $f is missing; build the win32 preset first" >&2; exit 2; }
done

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" $sections
fi

# The benchmark's own prefix: the tests' tray icons and processes stay out of
# its figures, and its wineserver -k ends nothing of theirs. It is 32-bit
# Windows whatever WINEARCH the caller has, so that figures compare.
prefix=$build/bench-wineprefix
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix" "$prefix" || exit 1

work=$build/bench-program
rm -rf "$work"
mkdir -p "$work/lists"
log=$work/raw.log
: >"$log"

holder=""
stop_wine() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    timeout -k 5 30 wineserver -k >/dev/null 2>&1
    timeout -k 5 30 wineserver -w >/dev/null 2>&1
}
trap stop_wine EXIT
trap 'exit 130' INT TERM

wineserver -p >/dev/null 2>&1
timeout -k 5 120 wine cmd /c exit </dev/null >/dev/null 2>&1
# A program that stays keeps explorer.exe (the desktop and the tray) up
# between the runs: without one, Wine ends it after each run and the next
# start would start it again.
wine "$probe" hold 7200 </dev/null >/dev/null 2>&1 &
holder=$!

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# One probe call, bounded; its line is printed and logged. Its output goes
# through a file: a program it starts may hold whatever it was given.
run_probe() {
    local out=$work/probe.out status
    timeout -k 5 "${PROBE_TIMEOUT:-120}" wine "$probe" "$@" </dev/null >"$out" 2>>"$log"
    status=$?
    printf '%s: %s\n' "$*" "$(cat "$out")" >>"$log"
    cat "$out"
    return $status
}

# key=value from a probe line.
field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | head -n 1; }

# The median of the numbers on standard input, with the unit, then the worst
# (the largest: every figure here is better smaller) and the best.
summary() {
    sort -g | awk -v unit="$1" -v digits="${2:-1}" -v what="${3:-runs}" '
        { v[n++] = $1 }
        END {
            if (n == 0) { print "no " what; exit }
            m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
            f = "%." digits "f"
            printf(f " %s (worst " f ", best " f "; %d %s)\n", m, unit, v[n - 1], v[0], n, what)
        }'
}

# Linux processes of this prefix: the wineserver (its folder is named after
# the prefix's device and inode) and the Windows programs (by command line,
# among those whose folder lies in the prefix or the work tree).
server_key=$(printf 'server-%x-%x' $(stat -c '%d %i' "$prefix"))
wineserver_pid() {
    local d
    for d in /proc/[0-9]*; do
        case "$(readlink "$d/cwd" 2>/dev/null)" in */"$server_key") echo "${d#/proc/}"; return;; esac
    done
}
explorer_pid() {
    local d
    for d in /proc/[0-9]*; do
        case "$(readlink "$d/cwd" 2>/dev/null)" in "$prefix"/*) ;; *) continue;; esac
        case "$(tr '\0' ' ' 2>/dev/null <"$d/cmdline")" in *explorer.exe*) echo "${d#/proc/}"; return;; esac
    done
}
pid_by_command_line() {
    local d
    for d in /proc/[0-9]*; do
        case "$(tr '\0' ' ' 2>/dev/null <"$d/cmdline")" in *"$1"*) echo "${d#/proc/}"; return;; esac
    done
}
# A process's CPU time so far, user + system, in milliseconds.
clock_tick=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$clock_tick" '{ sub(/^.*\) /, ""); print ($12 + $13) * 1000 / t }' "/proc/$1/stat"; }
now_s() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# A fresh folder with the program and a list of n reservations.
run_dir() {
    local dir=$work/runs/$1
    mkdir -p "$dir"
    cp "$exe" "$dir/Tarvolin.exe"
    cp "$work/lists/$2.lst" "$dir/list.lst"
    echo "$dir"
}

for n in 0 1000 10000; do
    run_probe list "$(winpath "$work/lists/$n.lst")" "$n" >/dev/null || exit 1
done
# The edits' list: no two reservations overlap, so that no edit stops at the
# overlap question.
run_probe list "$(winpath "$work/lists/10000-apart.lst")" 10000 apart >/dev/null || exit 1
exit_sizes="100000 1000000"
if want exit; then
    for n in $exit_sizes; do
        run_probe list "$(winpath "$work/lists/$n.lst")" "$n" >/dev/null || exit 1
    done
fi

echo "Tarvolin.exe under $(wine --version), $(nproc) cores; medians with the worst and the best"
echo

# --- Start-up -------------------------------------------------------------
if want startup; then
# The sizes and the yardsticks take turns, so that a slow spell of the
# machine touches all of them alike. The first round is a warm-up.
sizes="0 1000 10000"
for round in $(seq 0 "$STARTUP_RUNS"); do
    for n in $sizes; do
        dir=$(run_dir "start-$n-$round" "$n")
        line=$(run_probe tray "$(winpath "$dir/Tarvolin.exe")" "$(winpath "$dir/list.lst")" exit) || continue
        [ "$round" -gt 0 ] && echo "$line" >>"$work/startup-$n"
    done
    for mode in plain window; do
        arg=""; [ "$mode" = window ] && arg=window
        line=$(run_probe spawn "$(winpath "$trivial")" $arg) || continue
        [ "$round" -gt 0 ] && echo "$line" >>"$work/trivial-$mode"
    done
done

echo "Start-up, CreateProcess to main window hidden and its tray icon shown ($STARTUP_RUNS runs each)"
for n in $sizes; do
    f=$work/startup-$n
    [ -f "$f" ] || { printf '  %6s reservations: no run reached the tray\n' "$n"; continue; }
    printf '  %6s reservations: to tray       %s' "$n" "$(while read -r l; do field "$l" tray_ms; done <"$f" | summary ms 0)"
    echo
    printf '  %6s               to main window %s\n' "" "$(while read -r l; do field "$l" window_ms; done <"$f" | summary ms 0)"
    printf '  %6s               main window to shown (WM_INITDIALOG: the list load) %s\n' "" \
        "$(while read -r l; do echo "$(field "$l" shown_ms) $(field "$l" window_ms)"; done <"$f" | awk '$1 >= 0 { print $1 - $2 }' | summary ms 0)"
    printf '  %6s               working set at tray %s\n' "" \
        "$(while read -r l; do field "$l" working_set_kb; done <"$f" | awk '{ print $1 / 1024 }' | summary MiB 1)"
done
printf '  yardstick: trivial.exe, start to exit            %s\n' "$(while read -r l; do field "$l" run_ms; done <"$work/trivial-plain" | summary ms 0)"
printf '  yardstick: trivial.exe window (one shown window) %s\n' "$(while read -r l; do field "$l" run_ms; done <"$work/trivial-window" | summary ms 0)"
echo
fi

# --- The list load's inserts in isolation --------------------------------
if want listview; then
echo "10,000 rows into the program's own list view, hidden as during the load ($LIST_RUNS runs each)"
for mode in plain noredraw itemcount ownerdata; do
    for run in $(seq 1 "$LIST_RUNS"); do
        run_probe listview "$(winpath "$exe")" 10000 "$mode" >>"$work/listview-$mode"
    done
    label=$mode
    case $mode in
        plain) label="as the program inserts them";;
        noredraw) label="inside WM_SETREDRAW FALSE/TRUE";;
        itemcount) label="after LVM_SETITEMCOUNT";;
        ownerdata) label="LVS_OWNERDATA, count only";;
    esac
    printf '  %-32s %s\n' "$label" "$(while read -r l; do field "$l" insert_ms; done <"$work/listview-$mode" | summary ms 1)"
done
echo
fi

# --- Editing a long list --------------------------------------------------
if want edits; then
# Wine draws visual styles in software: with its default theme every scroll
# bar drawn costs several milliseconds, and its list view sets both of its
# bars twice for a change of the row count. The edits are timed with the
# theme as the prefix has it (Wine's default) and once more with theming off,
# which leaves the program's own work and Wine's plain drawing.
theme_key='HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager'
set_theme() { timeout -k 5 60 wine reg add "$theme_key" /v ThemeActive /d "$1" /f >/dev/null 2>&1; }
echo "Editing with 10,000 reservations: one Add, Change and Delete with its save and the drawing it"
echo "leaves, one header click's sort (medians of $EDIT_COUNT of each, $EDIT_RUNS runs)"
for theme in 1 0; do
    set_theme $theme
    for run in $(seq 1 "$EDIT_RUNS"); do
        dir=$(run_dir "edits-$theme-$run" 10000-apart)
        run_probe edits "$(winpath "$dir/Tarvolin.exe")" "$(winpath "$dir/list.lst")" "$EDIT_COUNT" >>"$work/edits-$theme" || true
    done
    if [ $theme = 1 ]; then echo "  Wine's default theme"; else echo "  theming off"; fi
    for key in add_ms:Add change_ms:Change delete_ms:Delete sort_ms:"Sort (header click)"; do
        printf '    %-26s %s\n' "${key#*:}" "$(while read -r l; do field "$l" "${key%%:*}"; done <"$work/edits-$theme" 2>/dev/null | summary ms 1)"
    done
done
set_theme 1
echo
fi

# --- The window calls of one idle tick ------------------------------------
if want ticks; then
ws=$(wineserver_pid)
ex=$(explorer_pid)
echo "The window calls an idle tick makes, per call ($PART_RUNS runs of $PART_CALLS calls): caller's CPU,"
echo "wineserver's, explorer.exe's (the tray), wall time"
for part in find title tray tray-tip; do
    for run in $(seq 1 "$PART_RUNS"); do
        run_probe tick "$(winpath "$exe")" "$part" "$PART_CALLS" $ws $ex >>"$work/part-$part"
    done
    case $part in
        find) label="FindWindow (CaptureApp's box)";;
        title) label="SetWindowText from RecorderThread";;
        tray) label="tray tip as set (icon+tip+msg)";;
        tray-tip) label="tray tip alone (NIF_TIP)";;
    esac
    f=$work/part-$part
    printf '  %-34s caller %s\n' "$label" "$(while read -r l; do field "$l" cpu_us_per_call; done <"$f" | summary us 0)"
    printf '  %-34s server %s\n' "" "$(while read -r l; do field "$l" "pid${ws}_us_per_call"; done <"$f" | summary us 0)"
    printf '  %-34s tray   %s\n' "" "$(while read -r l; do field "$l" "pid${ex}_us_per_call"; done <"$f" | summary us 0)"
    printf '  %-34s wall   %s\n' "" "$(while read -r l; do field "$l" wall_us_per_call; done <"$f" | summary us 0)"
done
echo
fi

# --- Idle in the tray ----------------------------------------------------
if want idle; then
# The baseline: what the wineserver and explorer.exe spend with no Tarvolin.
for run in $(seq 1 "$BASELINE_RUNS"); do
    ws=$(wineserver_pid); ex=$(explorer_pid)
    t0=$(now_s); w0=$(cpu_ms "$ws"); e0=$(cpu_ms "$ex")
    sleep "$BASELINE_SECONDS"
    t1=$(now_s); w1=$(cpu_ms "$ws"); e1=$(cpu_ms "$ex")
    echo "baseline seconds=$(minus "$t1" "$t0") wineserver_ms=$(minus "$w1" "$w0") explorer_ms=$(minus "$e1" "$e0")" | tee -a "$log" >>"$work/baseline"
done

for run in $(seq 1 "$IDLE_RUNS"); do
    dir=$(run_dir "idle-$run" 1000)
    line=$(run_probe tray "$(winpath "$dir/Tarvolin.exe")" "$(winpath "$dir/list.lst")") || continue
    pid=$(field "$line" pid)
    tp=$(pid_by_command_line "$(winpath "$dir/Tarvolin.exe")")
    ws=$(wineserver_pid); ex=$(explorer_pid)
    if [ -z "$tp" ] || [ -z "$ws" ] || [ -z "$ex" ]; then
        echo "idle run $run: processes not found (Tarvolin '$tp', wineserver '$ws', explorer '$ex')" >>"$log"
        run_probe exit "$pid" >/dev/null
        continue
    fi
    sleep "$IDLE_SETTLE"
    t0=$(now_s); c0=$(cpu_ms "$tp"); w0=$(cpu_ms "$ws"); e0=$(cpu_ms "$ex"); ui0=$(cpu_ms "$tp/task/$tp")
    sleep "$IDLE_SECONDS"
    t1=$(now_s); c1=$(cpu_ms "$tp"); w1=$(cpu_ms "$ws"); e1=$(cpu_ms "$ex"); ui1=$(cpu_ms "$tp/task/$tp")
    rss=$(status_kb "$tp" VmRSS); anon=$(status_kb "$tp" RssAnon); file=$(status_kb "$tp" RssFile)
    threads=$(ls /proc/"$tp"/task | wc -l)
    stats=$(run_probe stats "$pid")
    run_probe exit "$pid" >/dev/null
    echo "idle seconds=$(minus "$t1" "$t0") tarvolin_ms=$(minus "$c1" "$c0") wineserver_ms=$(minus "$w1" "$w0")" \
        "explorer_ms=$(minus "$e1" "$e0") vmrss_kb=$rss rss_anon_kb=$anon rss_file_kb=$file" \
        "ui_thread_ms=$(minus "$ui1" "$ui0") threads=$threads" \
        "working_set_kb=$(field "$stats" working_set_kb) private_kb=$(field "$stats" private_kb)" |
        tee -a "$log" >>"$work/idle"
done

percent() { while read -r l; do echo "$(field "$l" "$1") $(field "$l" seconds)"; done | awk '{ print $1 / $2 / 10 }'; }
# The other threads: RecorderThread, and whatever Wine runs of its own.
others_percent() {
    while read -r l; do echo "$(field "$l" tarvolin_ms) $(field "$l" ui_thread_ms) $(field "$l" seconds)"; done |
        awk '{ print ($1 - $2) / $3 / 10 }'
}
echo "Idle in the tray with 1,000 reservations, ${IDLE_SECONDS} s from ${IDLE_SETTLE} s after start-up ($IDLE_RUNS runs);"
echo "CPU time (user + system) as % of one core"
if [ -f "$work/idle" ]; then
    printf '  %-28s %s\n' "Tarvolin.exe" "$(percent tarvolin_ms <"$work/idle" | summary % 3)"
    printf '  %-28s %s\n' "  of it the UI thread" "$(percent ui_thread_ms <"$work/idle" | summary % 3)"
    printf '  %-28s %s\n' "  of it the other threads" "$(others_percent <"$work/idle" | summary % 3)"
    printf '  %-28s %s\n' "wineserver" "$(percent wineserver_ms <"$work/idle" | summary % 3)"
    printf '  %-28s %s\n' "explorer.exe (the tray)" "$(percent explorer_ms <"$work/idle" | summary % 3)"
else
    echo "  no idle run succeeded (see $log)"
fi
printf '  %-28s %s\n' "wineserver, no Tarvolin" "$(percent wineserver_ms <"$work/baseline" | summary % 3)"
printf '  %-28s %s\n' "explorer.exe, no Tarvolin" "$(percent explorer_ms <"$work/baseline" | summary % 3)"
echo
echo "Memory in the tray with 1,000 reservations, at the end of each idle run"
if [ -f "$work/idle" ]; then
    for key in vmrss_kb:"VmRSS" rss_anon_kb:"  of it RssAnon" rss_file_kb:"  of it RssFile" \
               working_set_kb:"WorkingSetSize" private_kb:"PagefileUsage"; do
        printf '  %-28s %s\n' "${key#*:}" "$(while read -r l; do field "$l" "${key%%:*}"; done <"$work/idle" | awk '{ print $1 / 1024 }' | summary MiB 1)"
    done
fi
echo
fi

# --- The exit with a long list ---------------------------------------------
# From the menu's "終了" (posted once the program is in the tray) to the
# process's end, as the probe's WaitForSingleObject sees it. The list the
# exit wrote must hold every reservation: a quick end that lost some would
# be no figure.
if want exit; then
for round in $(seq 0 "$EXIT_RUNS"); do
    for n in $exit_sizes; do
        dir=$(run_dir "exit-$n-$round" "$n")
        line=$(PROBE_TIMEOUT=400 run_probe tray "$(winpath "$dir/Tarvolin.exe")" "$(winpath "$dir/list.lst")" exit) || continue
        saved=$(tr -cd '\n' <"$dir/list.lst" | wc -c)
        echo "exit $n reservations: saved_rows=$saved" >>"$log"
        [ "$saved" = "$n" ] || { echo "$n" >>"$work/exit-short"; continue; }
        [ "$round" -gt 0 ] && echo "$line" >>"$work/exit-$n"
    done
done
echo "Exit from the tray, \"終了\" to the process's end ($EXIT_RUNS runs each, after a warm-up)"
for n in $exit_sizes; do
    f=$work/exit-$n
    if [ -f "$f" ]; then
        printf '  %7s reservations: %s\n' "$n" "$(while read -r l; do field "$l" exit_ms; done <"$f" | summary ms 0)"
    else
        printf '  %7s reservations: no run exited in time with its list saved whole\n' "$n"
    fi
done
[ -f "$work/exit-short" ] && printf '  runs whose saved list was short: %s\n' "$(wc -l <"$work/exit-short")"
echo
fi

# --- The recording history window ------------------------------------------
# From the tray menu's "録画履歴..." (posted once the program is in the tray)
# to the window shown with all its rows and nothing of its list left to
# draw. The history is written beside the exe under the name the program
# gives its list's history.
if want history; then
history_records=${HISTORY_RECORDS:-10000}
for round in $(seq 0 "${HISTORY_RUNS:-5}"); do
    dir=$(run_dir "history-$round" 0)
    line=$(run_probe history "$(winpath "$dir/Tarvolin.exe")" "$(winpath "$dir/list.lst")" "$history_records") || continue
    [ "$round" -gt 0 ] && echo "$line" >>"$work/history"
done
echo "History window, \"録画履歴...\" to its rows drawn, $history_records records (${HISTORY_RUNS:-5} runs, after a warm-up)"
if [ -f "$work/history" ]; then
    printf '  open: %s\n' "$(while read -r l; do field "$l" open_ms; done <"$work/history" | summary ms 1)"
else
    printf '  no run opened the window in time\n'
fi
echo
fi

# --- Real recordings: due to record click, end to stop click --------------
# One-minute reservations (the shortest there is) with no lead, so that the
# due time is the reservation's Start. They come in rows of
# CLICK_BACK_TO_BACK, each due at the end of the one before it (its Start is
# the previous Start plus the length), as a user's evening of programmes
# does: there the stop of one and the record of the next are due at the same
# moment, and the record click after a stop is a figure of its own, as is
# the stop click before it. A program records one at a time, so the rows are
# dealt to CLICK_PROGRAMS programs side by side, each in its own folder with
# its own simulator, and due CLICK_STAGGER seconds apart over all of them:
# each program has a row due every CLICK_PROGRAMS x CLICK_STAGGER seconds.
# By default no two programs' clicks are due within 10 s of each other (the
# probe prints the closest). The click times are the simulator's, as it
# received them.
if want clicks; then
    rows=$(( (CLICK_RECORDINGS + CLICK_BACK_TO_BACK - 1) / CLICK_BACK_TO_BACK ))
    apart=""
    for run in $(seq 1 "$CLICK_RUNS"); do
        bound=$((CLICK_LEAD_IN + rows * CLICK_STAGGER + CLICK_BACK_TO_BACK * 60 + 300))
        PROBE_TIMEOUT=$bound run_probe clicks "$(winpath "$exe")" "$(winpath "$simulator")" "$(winpath "$work/clicks-$run")" \
            "$CLICK_RECORDINGS" "$CLICK_PROGRAMS" "$CLICK_STAGGER" "$CLICK_LEAD_IN" "$CLICK_BACK_TO_BACK" "${answer[@]}" \
            >"$work/clicks-$run.out" ||
            echo "  clicks run $run: not every recording went as it should (see $log)"
        tr -d '\r' <"$work/clicks-$run.out" | grep '^recording=' | sed "s/^/run=$run /" >>"$work/clicks"
        [ -n "$apart" ] || apart=$(field "$(tr -d '\r' <"$work/clicks-$run.out" | grep '^clicks ')" closest_apart_s)
    done
    # KEY of the recordings whose field WHERE is 0 or 1.
    clicks_where() {
        while read -r l; do [ "$(field "$l" "$2")" = "$3" ] && field "$l" "$1"; done <"$work/clicks"
    }
    echo "Real recordings: $CLICK_RECORDINGS one-minute recordings a run by $CLICK_PROGRAMS programs side by side, in rows of"
    echo "$CLICK_BACK_TO_BACK back to back (each due at the end of the one before), rows due ${CLICK_STAGGER} s apart, each program"
    echo "with its own simulator ($CLICK_RUNS runs); click times as the simulator got them"
    [ ${#answer[@]} -eq 0 ] || echo "(a slow simulator: each message from another process answered in ${answer[0]} to ${answer[1]} ms)"
    case $apart in
        "" | -1) ;;
        *) echo "(clicks of different programs due at least $apart s apart)";;
    esac
    if [ -s "$work/clicks" ]; then
        printf '  %-36s %s\n' "due (Start) to record click" \
            "$(clicks_where record_click_ms back_to_back 0 | summary ms 0 recordings)"
        printf '  %-36s %s\n' "record click, back to back" \
            "$(clicks_where record_click_ms back_to_back 1 | summary ms 0 recordings)"
        printf '  %-36s %s\n' "end (Start + length) to stop click" \
            "$(clicks_where stop_click_ms before_back_to_back 0 | summary ms 0 recordings)"
        printf '  %-36s %s\n' "stop click, next back to back" \
            "$(clicks_where stop_click_ms before_back_to_back 1 | summary ms 0 recordings)"
        printf '  %-36s %s\n' "recordings not finished" "$(grep -vc 'result=finished' "$work/clicks")"
        printf '  %-36s %s\n' "with more than one record click" \
            "$(while read -r l; do field "$l" record_clicks; done <"$work/clicks" | awk '$1 > 1' | wc -l)"
        # Back to back, a stop click taken for the next recording's would
        # show here as two on one and none on the other.
        printf '  %-36s %s\n' "with other than one stop click" \
            "$(while read -r l; do field "$l" stop_clicks; done <"$work/clicks" | awk '$1 != 1' | wc -l)"
        # A click before its time would be a fault, not a good figure.
        printf '  %-36s %s\n' "with a click before its time" \
            "$(while read -r l; do echo "$(field "$l" record_click_ms) $(field "$l" stop_click_ms)"; done <"$work/clicks" |
                awk '$1 < 0 || $2 < 0' | wc -l)"
    else
        echo "  no recording was timed (see $log)"
    fi
    echo
fi
echo "raw lines: $log"
