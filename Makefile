# The two commands of a fresh machine: `make run` and `make test`.
.PHONY: run run-desktop test deps native wasm pages browser bench soak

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

# The long soak of the desktop program (50 saves of 5 MB, 20 imports of 10,000 rows); the
# pages must have been built (make pages) so that the program embeds them.
soak:
	cmake --preset native && cmake --build --preset native -j2 --target velmora-desktop-test velmora
	/usr/bin/python3 host/tests/e2e/soak.py --program build/native/host/velmora-desktop-test \
	  --cli build/native/cli/velmora --work build/native/host/soak --rounds 10
