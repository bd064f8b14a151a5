#!/usr/bin/env bash
# The library's dynamic symbols are exactly its exports, and every factory
# registration is among them.
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
others=$(grep -v -E '^(CSharp_|SWIGRegister|LibraryExceptionRegisterCallback$)' <<<"$symbols" || true)
if [[ -n $others ]]; then
  echo "symbols that are not exports:"; echo "$others"; exit 1
fi
factories=$(grep -c -E '^SWIGRegister.*ObjectFactoryCallback_Kestrel$' <<<"$symbols")
if [[ $factories -ne 134 ]]; then
  echo "expected 134 factory registrations, found $factories"; exit 1
fi
for name in SWIGRegisterExceptionCallbacks_Kestrel SWIGRegisterExceptionArgumentCallbacks_Kestrel \
            LibraryExceptionRegisterCallback SWIGRegisterStringCallback_Kestrel SWIGRegisterWStringCallback_Kestrel; do
  grep -qx "$name" <<<"$symbols" || { echo "missing $name"; exit 1; }
done
echo "exports ok"
