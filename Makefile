# The two commands of a fresh machine: `make run` and `make test`.
.PHONY: run run-desktop test deps native wasm pages browser bench package

# The desktop program: pages built and embedded, then started.
run:
	scripts/run-desktop.sh

run-desktop:
	scripts/run-desktop.sh

test:
	scripts/test-all.sh

deps:
	scripts/install-deps.sh

native:
	cmake --preset native && cmake --build --preset native -j2

wasm:
	emcmake cmake --preset wasm && cmake --build --preset wasm -j2

pages: native wasm
	scripts/build-pages.sh

browser:
	scripts/run-browser.sh

bench:
	bench/run.sh

# The Debian package build/package/velmora_<version>_<arch>.deb.
package:
	scripts/package-deb.sh
