# Writes the SHA-256 of the order-import library built with this program into a source
# file: the program loads only that library.
file(SHA256 "${LIBRARY}" digest)
set(text "#include \"corvane/orders/trusted_library.h\"\n\nQString TrustedUtilLibraryDigest() {\n    return QStringLiteral(\"${digest}\");\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
