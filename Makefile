# moravelcore: setup, build, test, bench, demo. Every target works from a
# fresh clone on a fresh machine.
SHELL := /bin/bash
PYTHON ?= python3
VENV := .venv
PY := $(VENV)/bin/python
# A second environment with the newest numpy and pyarrow that pandas 2.2
# takes; it shares the extension modules built against the first venv's
# interpreter (they reach numpy and pyarrow only through Python calls).
VENV_LATEST := .venv-latest
PY_LATEST := $(VENV_LATEST)/bin/python
DATA_TESTS := tests/steps tests/wrangle tests/wrangle2 tests/wbk tests/wbkm tests/runflow tests/base_def
BUILD := build
APT_PACKAGES := openssh-server netcat-openbsd ccache ninja-build
# T=<module> builds one target only (e.g. make build T=base_def).
T ?=
PYTEST_ARGS ?=

.PHONY: setup build test bench demo clean

setup: $(VENV)/.stamp $(VENV_LATEST)/.stamp .setup-apt

$(VENV)/.stamp: constraints.txt
	test -x $(PY) || $(PYTHON) -m venv $(VENV)
	$(PY) -m pip install -q --disable-pip-version-check -r constraints.txt
	touch $@

$(VENV_LATEST)/.stamp: constraints-latest.txt
	test -x $(PY_LATEST) || $(PYTHON) -m venv $(VENV_LATEST)
	$(PY_LATEST) -m pip install -q --disable-pip-version-check -r constraints-latest.txt
	touch $@

# System programs the tests drive; installed only when one is missing.
.setup-apt:
	@missing=""; \
	command -v sshd >/dev/null || [ -x /usr/sbin/sshd ] || missing="$$missing openssh-server"; \
	command -v nc >/dev/null || missing="$$missing netcat-openbsd"; \
	command -v ccache >/dev/null || missing="$$missing ccache"; \
	command -v ninja >/dev/null || missing="$$missing ninja-build"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  (apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing) >/dev/null \
	    || echo "warning: could not install$$missing"; \
	fi
	@touch $@

$(BUILD)/build.ninja: CMakeLists.txt | setup
	$(VENV)/bin/cmake -S . -B $(BUILD) -G Ninja -DPython_EXECUTABLE=$(abspath $(PY)) \
	  -DCMAKE_MAKE_PROGRAM=$(abspath $(VENV)/bin/ninja) >/dev/null

# Builds are serialised: several developers may share one work tree.
build: setup $(BUILD)/build.ninja
	flock build.lock $(VENV)/bin/cmake --build $(BUILD) $(if $(T),--target $(T)) -- -j$$(nproc)

# The whole suite on the pinned set, then the data-side tests on the newest
# numpy and pyarrow; both run even when the first fails, and either failing
# fails the target.
test: build
	@rc=0; \
	$(PY) -m pytest -q $(PYTEST_ARGS) || rc=$$?; \
	echo "data-side tests on $(VENV_LATEST) (constraints-latest.txt)"; \
	$(PY_LATEST) -m pytest -q $(DATA_TESTS) $(PYTEST_ARGS) || rc=$$?; \
	exit $$rc

bench: build
	@echo "# Benchmarks" > bench/results.md
	@echo "" >> bench/results.md
	@for b in bench/*.py; do echo "running $$b"; $(PY) $$b >> bench/results.md || exit 1; echo "" >> bench/results.md; done
	@cat bench/results.md

demo: build
	$(PY) examples/run_steps.py

clean:
	rm -rf $(BUILD) moravelcore/*.so tests/native/*.so
