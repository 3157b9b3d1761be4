# cmake -DPCH=<file.gch> -P checksum.cmake
# Writes <file.gch>.sum, the digest of a precompiled header, for ccache to hash instead of
# the header itself (pch_external_checksum). Only the digest: no path, so that a clone in
# another folder with the same header gets the same file.
file(SHA256 ${PCH} digest)
file(WRITE ${PCH}.sum "${digest}\n")
