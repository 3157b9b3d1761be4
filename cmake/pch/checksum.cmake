# cmake -DPCH=<file.gch> -DSTAMP=<compiler, library versions, flags> -P checksum.cmake
# Writes <file.gch>.sum, which ccache hashes in place of the precompiled header
# (pch_external_checksum). g++ does not write the same header twice byte for byte, so the
# digest is of what the header is made from, not of its bytes: the generated list of
# headers and the stamp. Units compiled against one build of the header are then found
# again by a clone in another folder, or after the header is rebuilt. No path goes in.
string(REGEX REPLACE "\\.gch$" "" header "${PCH}")
file(READ ${header} headers)
string(SHA256 digest "${headers}${STAMP}")
file(WRITE ${PCH}.sum "${digest}\n")
