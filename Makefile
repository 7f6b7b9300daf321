# Thin wrappers over scripts/ and CMake.
BUILD := build/release

.PHONY: deps build run test bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $$(nproc)

run: build
	$(BUILD)/app/ledges

test: deps
	scripts/test

bench: build
	scripts/bench $(BUILD)

clean:
	rm -rf build
