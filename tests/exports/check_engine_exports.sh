#!/usr/bin/env bash
# The engine users get exports its three entry points and nothing else, and
# carries none of the test hooks: they live in the test-only engine.
#   check_engine_exports.sh LIBRARY HOOK-HEADER-FOLDER
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(printf '%s\n' KestrelGetCoreHFT KestrelInit KestrelInitThreadLocalData | sort)
if [[ $symbols != "$expected" ]]; then
  echo "the engine's dynamic symbols are not its entry points:"
  diff <(echo "$expected") <(echo "$symbols") || true
  exit 1
fi
# Local symbols too, where the library has a symbol table: none of the
# hooks that engine/testing/ declares was linked in (the record types the
# hooks report with may be, as the engine's own state).
hooks_dir=$2
names=$(grep -ho 'KESTREL_TEST_API[^(]*(' "$hooks_dir"/*.h | sed -E 's/.*[^A-Za-z0-9_]([A-Za-z0-9_]+)\($/\1/' | sort -u)
if [[ -z $names ]]; then echo "no hook declarations found in $hooks_dir"; exit 1; fi
pattern=$(sed 's/.*/ kestrel::test::&(/' <<<"$names")
if found=$(nm -C "$lib" 2>/dev/null | grep -F -- "$pattern"); then
  echo "test hooks in the shipped engine:"; echo "$found" | head -20; exit 1
fi
# Nor the slot trampolines' check for a fault a test armed.
if nm -C "$lib" 2>/dev/null | grep -qF ' kestrel::engine::CheckInjectedFault('; then
  echo "the shipped engine's slots check for injected faults"; exit 1
fi
echo "engine exports ok"
