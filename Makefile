# Front door for the two builds. Every target installs what is missing first.
.PHONY: all setup build native win32 dist test test-native test-win32 test-fuzz fuzz fuzz-build bench bench-program bench-clicks clean program demo run screenshots soak soak-native soak-combined-native

# What the demo, make run and the screenshots need of the win32 build.
PROGRAM_TARGETS = Tarvolin osprin_v3 tarvolin_driver

all: build

setup:
	@./scripts/setup.sh

build: native win32

native: setup
	cmake --preset native >/dev/null
	cmake --build --preset native

win32: setup
	cmake --preset win32 >/dev/null
	cmake --build --preset win32

# The release a Windows user takes: build/dist/Tarvolin-X.YY.zip with the exe,
# stripped, and the user guides in Japanese and English; the unstripped exe,
# for crash reports, in build/dist/Tarvolin-X.YY-symbols/ (scripts/dist.sh).
dist: win32
	./scripts/dist.sh build/win32 build/dist

# The fuzz targets (clang, libFuzzer); make test replays their corpora.
fuzz-build: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

test: build fuzz-build
	@status=0; \
	ctest --preset native || status=1; \
	ctest --preset fuzz || status=1; \
	./scripts/run-win32-tests build/win32 || status=1; \
	exit $$status

test-native: native
	ctest --preset native

test-win32: win32
	./scripts/run-win32-tests build/win32

# Every committed seed and reproducer once through its target, and the check
# that the fuzz build's texts are the product's code page 932 bytes.
test-fuzz: fuzz-build
	ctest --preset fuzz

# Fuzzing for real: every target for FUZZ_SECONDS, all at once (fuzz/run.sh).
FUZZ_SECONDS ?= 120
fuzz: fuzz-build
	./fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

bench: setup
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	./build/bench/bench/tarvolin_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	@echo "The whole program under Wine (start-up, idle CPU, memory, recordings' clicks; about 20 minutes): make bench-program"

# The real Tarvolin.exe under Wine, measured from outside (bench/program_bench.sh).
bench-program: win32
	./bench/program_bench.sh build/win32

# Only its real recordings: due to record click and end to stop click (about 8 minutes).
bench-clicks: win32
	./bench/program_bench.sh build/win32 clicks

clean:
	rm -rf build

program: setup
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 --target $(PROGRAM_TARGETS)

# WINEARCH=win64 (make demo WINEARCH=win64; also run, screenshots): in a 64-bit
# prefix, as on 64-bit Windows, where Tarvolin runs under WOW64.
demo: program
	./scripts/demo.sh

run:
	@[ -n "$${DISPLAY:-}" ] || { echo "make run: DISPLAY is not set; Tarvolin needs your display (make demo uses a virtual one)" >&2; exit 1; }
	@$(MAKE) --no-print-directory program
	./scripts/run.sh

screenshots: program
	./scripts/screenshots.sh

# The real program under Wine for about forty minutes with behaviours drawn
# together at the unlucky moments and the rules checked (SOAK_COUNT, SOAK_SEED;
# SOAK_MODE=single: the older run of one fault a reservation); not part of make test.
soak: setup
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 --target $(PROGRAM_TARGETS) tarvolin_soak tarvolin_combined_soak
	./scripts/soak.sh

# The recorder natively over a simulated month: 200 reservations, thousands of
# faults (SOAK_DAYS, SOAK_RESERVATIONS, SOAK_SEED); a three-day form runs in
# make test.
soak-native: native
	SOAK_DAYS=$${SOAK_DAYS:-31} SOAK_RESERVATIONS=$${SOAK_RESERVATIONS:-200} ./build/native/tests/soak/recorder_soak --gtest_color=no

# The combined soak natively: many nights of behaviours drawn together at the
# unlucky moments, the rules held after each (SOAK_SEEDS, SOAK_RESERVATIONS);
# ten fixed nights run in make test.
soak-combined-native: native
	SOAK_SEEDS=$${SOAK_SEEDS:-1-200} SOAK_RESERVATIONS=$${SOAK_RESERVATIONS:-12} ./build/native/tests/soak/combined_soak --gtest_color=no
