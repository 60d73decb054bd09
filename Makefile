# The two commands of the README: `make run` and `make test`.
# `make build` and `make run` build only the program; `make test` and
# `make bench` build the host tests and benchmarks as well.
BUILD ?= build
JOBS ?= $(shell nproc)

# Configures the build folder with the host tests and benchmarks ON or OFF.
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAREVO_BUILD_TESTS=$(1) >/dev/null

.PHONY: all deps build build-tests run test bench format clean

all: build

deps:
	@tools/ensure-deps.sh

build: deps
	@$(call configure,OFF)
	@cmake --build $(BUILD) -j $(JOBS)

build-tests:
	@tools/ensure-deps.sh test
	@$(call configure,ON)
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@tools/run.sh $(BUILD)

test: build-tests
	@tools/run-tests.sh $(BUILD)

bench: build-tests
	@tools/run-bench.sh $(BUILD)

# Rewrites the sources in the project's style: clang-format (.clang-format)
# for the C++, Prettier (.prettierrc, .prettierignore) for the rest.
format:
	@tools/ensure-deps.sh format
	@find src tests bench -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | xargs -0 -r clang-format -i
	@npx --no-install prettier --write --log-level warn \
		'web/**/*.{js,mjs,css,html}' 'tools/**/*.{js,mjs}' 'tests/**/*.{js,mjs}' 'bench/**/*.{js,mjs}'

clean:
	rm -rf $(BUILD)
