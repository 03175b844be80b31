#!/usr/bin/env python3
"""Checks the ad-hoc code signature of a 64-bit Mach-O file (of its arm64 slice, if universal).

    code_signature.py FILE

The signature is the blob LC_CODE_SIGNATURE points at: a SuperBlob whose CodeDirectory hashes
every page of the file before the signature. It must be an ad-hoc signature (no certificate),
cover exactly the bytes before itself, and every page hash must equal the hash recomputed
from the file. Prints one line on a failure and exits 1.
"""
import hashlib
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
CPU_TYPE_ARM64 = 0x0100000C
MH_MAGIC_64 = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
SUPERBLOB = 0xFADE0CC0
CODEDIRECTORY = 0xFADE0C02
SLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
HASHES = {1: ("sha1", 20), 2: ("sha256", 32)}


class Bad(Exception):
    pass


def thin_arm64(data):
    """The arm64 slice of a universal file; a thin file as it is."""
    if len(data) < 8 or struct.unpack_from(">I", data, 0)[0] != FAT_MAGIC:
        return data
    (count,) = struct.unpack_from(">I", data, 4)
    for i in range(count):
        cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
        if cputype == CPU_TYPE_ARM64:
            return data[offset:offset + size]
    raise Bad("the universal file has no arm64 slice")


def signature_blob(data):
    if len(data) < 32 or struct.unpack_from("<I", data, 0)[0] != MH_MAGIC_64:
        raise Bad("not a thin 64-bit Mach-O file")
    ncmds, sizeofcmds = struct.unpack_from("<II", data, 16)
    offset, end = 32, 32 + sizeofcmds
    for _ in range(ncmds):
        if offset + 8 > end:
            raise Bad("load commands run past their size")
        cmd, cmdsize = struct.unpack_from("<II", data, offset)
        if cmdsize < 8 or offset + cmdsize > end:
            raise Bad(f"load command at {offset} has size {cmdsize}")
        if cmd == LC_CODE_SIGNATURE:
            dataoff, datasize = struct.unpack_from("<II", data, offset + 8)
            if dataoff + datasize > len(data):
                raise Bad("the signature runs past the end of the file")
            return dataoff, data[dataoff:dataoff + datasize]
        offset += cmdsize
    raise Bad("no LC_CODE_SIGNATURE")


def code_directory(blob):
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != SUPERBLOB or length > len(blob):
        raise Bad(f"signature is not a SuperBlob (magic {magic:#x})")
    for i in range(count):
        slot, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if slot == SLOT_CODEDIRECTORY:
            magic, cd_length = struct.unpack_from(">II", blob, offset)
            if magic != CODEDIRECTORY or offset + cd_length > length:
                raise Bad(f"slot 0 is not a CodeDirectory (magic {magic:#x})")
            return blob[offset:offset + cd_length]
    raise Bad("the SuperBlob has no CodeDirectory")


def check(data):
    data = thin_arm64(data)
    dataoff, blob = signature_blob(data)
    cd = code_directory(blob)
    (_, _, _version, flags, hash_offset, _ident, _special, code_slots, code_limit, hash_size,
     hash_type, _platform, page_log2) = struct.unpack_from(">IIIIIIIIIBBBB", cd, 0)
    if not flags & CS_ADHOC:
        raise Bad(f"not an ad-hoc signature (flags {flags:#x})")
    if code_limit != dataoff:
        raise Bad(f"the signature covers {code_limit} bytes, the code before it is {dataoff}")
    if hash_type not in HASHES or HASHES[hash_type][1] != hash_size:
        raise Bad(f"hash type {hash_type} with size {hash_size}")
    page = 1 << page_log2
    if code_slots != (code_limit + page - 1) // page:
        raise Bad(f"{code_slots} page hashes for {code_limit} bytes in pages of {page}")
    if hash_offset + code_slots * hash_size > len(cd):
        raise Bad("the page hashes run past the CodeDirectory")
    for i in range(code_slots):
        want = cd[hash_offset + i * hash_size:hash_offset + (i + 1) * hash_size]
        got = hashlib.new(HASHES[hash_type][0], data[i * page:min((i + 1) * page, code_limit)])
        if got.digest() != want:
            raise Bad(f"page {i} (bytes {i * page}..) does not match its hash")
    return code_slots, page


def main():
    if len(sys.argv) != 2:
        print("usage: code_signature.py FILE", file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as f:
            data = f.read()
        slots, page = check(data)
    except (Bad, struct.error, OSError) as e:
        print(f"{sys.argv[1]}: code signature: {e}")
        return 1
    print(f"{sys.argv[1]}: ad-hoc signature, {slots} page hashes of {page} bytes, all right")
    return 0


if __name__ == "__main__":
    sys.exit(main())
