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
# Every vector class has its 23 exports.
for vector in $(grep -o -E '^CSharp_new_[A-Za-z0-9]+Vector__SWIG_0$' <<<"$symbols" | sed -E 's/^CSharp_new_(.*)__SWIG_0$/\1/'); do
  count=$(grep -c -E "^CSharp_(new_${vector}__SWIG_[01]|delete_${vector}|${vector}_[A-Za-z_0-9]+)$" <<<"$symbols")
  if [[ $count -ne 23 ]]; then
    echo "$vector has $count exports, not 23"; exit 1
  fi
done
echo "exports ok"
