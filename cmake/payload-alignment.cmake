# Run as a script at build time: writes to OUTPUT the linker option that sets
# the file alignment of a program carrying the payload stream STREAM.
#
# Page alignment (4096) lets the loader map the image, and the payload with
# it, in place; with a smaller one Wine copies the whole image into private
# memory. A stream under 256 KiB costs little memory to copy, and 512 spares
# each section of the file its padding (a size choice: see docs/design.md).
file(SIZE "${STREAM}" size)
if(size LESS 262144)
  set(alignment 512)
else()
  set(alignment 4096)
endif()
file(WRITE "${OUTPUT}" "-Wl,--file-alignment,${alignment}\n")
