# Writes OUT with a hash of every file under src/ (their paths and contents), rewritten only
# when the hash changes. The build id (platform/replay/build_id.cpp) joins it with a hash of the
# scenes and assets that the program reads at run time.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${SRC}/src/*")
list(SORT files)
set(all "")
foreach(f IN LISTS files)
  file(SHA256 "${f}" h)
  file(RELATIVE_PATH rel "${SRC}" "${f}")
  string(APPEND all "${rel} ${h}\n")
endforeach()
string(SHA256 id "${all}")
file(WRITE "${OUT}.tmp" "#include \"platform/replay/build_id.h\"\nconst char* sky::CodeHash() { return \"${id}\"; }\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
