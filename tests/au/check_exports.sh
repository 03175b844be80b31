#!/bin/sh
# The Audio Unit's Linux library exports FenmoorEntry and FenmoorFactory and nothing else.
lib="$1"
command -v nm >/dev/null 2>&1 || { echo "nm not found"; exit 77; }
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVWi]$/ {print $3}' | sort | tr '\n' ' ')
if [ "$exported" != "FenmoorEntry FenmoorFactory " ]; then
  echo "unexpected exports: $exported"
  exit 1
fi
echo "exports: $exported"
