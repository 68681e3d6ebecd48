# The two commands of the project: `make run` starts the shell, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
CHECKED_BUILD ?= build-checked
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test unit-asan webview-checked bench package clean

all: build

$(BUILD)/CMakeCache.txt:
	@tools/bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	@tools/bootstrap
	cmake --build $(BUILD) -j$(JOBS)

run: $(BUILD)/CMakeCache.txt
	@tools/bootstrap
	cmake --build $(BUILD) -j$(JOBS) --target lumox-task-league
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display found; starting the shell under xvfb-run"; \
	  xvfb-run -a $(BUILD)/lumox-task-league $(ARGS); \
	else \
	  $(BUILD)/lumox-task-league $(ARGS); \
	fi

# The display-less unit tests once more, under AddressSanitizer and UndefinedBehaviorSanitizer.
unit-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DLX_SANITIZE=ON -DLX_UNIT_ONLY=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	tools/test-env --no-display -- ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The web-view tests once more in a build with assertions on (Debug: no NDEBUG), so the
# main-thread checks of the web-view layer run; only the web-view test programs are built.
webview-checked:
	cmake -S . -B $(CHECKED_BUILD) -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build $(CHECKED_BUILD) -j$(JOBS) --target webview_tests
	tools/test-env -- ctest --test-dir $(CHECKED_BUILD) -L webview --output-on-failure -j$(JOBS)

test:
	@tools/bootstrap
	@$(MAKE) --no-print-directory build
	tools/test-env -- ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	@$(MAKE) --no-print-directory unit-asan
	@$(MAKE) --no-print-directory webview-checked

bench: build
	tools/test-env -- bench/run-all $(BUILD)

# The Debian package of the shell, under $(BUILD)/package.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CHECKED_BUILD)
