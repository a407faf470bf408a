# Writes OUT with a hash of every file under src/, scenes/ and assets/ (their paths and
# contents), rewritten only when the hash changes, so that a replay names the build that made it.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${SRC}/src/*" "${SRC}/scenes/*" "${SRC}/assets/*")
list(SORT files)
set(all "")
foreach(f IN LISTS files)
  file(SHA256 "${f}" h)
  file(RELATIVE_PATH rel "${SRC}" "${f}")
  string(APPEND all "${rel} ${h}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING "${id}" 0 16 id)
file(WRITE "${OUT}.tmp" "#include \"platform/replay/build_id.h\"\nconst std::string& sky::BuildId() {\n  static const std::string id = \"skyhop-${id}\";\n  return id;\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
