# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The compiler's progress without make's "Entering directory" lines, here and in the builds CMake starts.
MAKEFLAGS += --no-print-directory

.PHONY: deps configure build program benchmarks run test bench fuzz install clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

# Everything: the program, the test programs and the benchmarks.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone (the executable and the libraries it is built from), for `make run` and `make install`.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target hibinowa

# The benchmark programs, the program they start and its floor.
benchmarks: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

# The program keeps its errands beside its executable: run the installed copy, whose errand file
# survives `make clean` and every rebuild, never the one in the build folder.
run: install
	"$(PREFIX)/hibinowa"

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: benchmarks
	@scripts/run-benchmarks $(BUILD_DIR)

# Fuzzes the errand file for FUZZ_SECONDS (clang, libFuzzer, ASan, UBSan); the corpus grows in the build.
FUZZ_SECONDS ?= 600
fuzz: deps
	@scripts/run-fuzz-seeds $(BUILD_DIR)/errand_fuzz $(FUZZ_SECONDS)

# The program and its errand file live in PREFIX, which must be the user's to write to.
PREFIX ?= $(HOME)/.local/opt/hibinowa
install: program
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD_DIR)
