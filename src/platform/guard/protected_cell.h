#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sky {

class TamperGuard;

// The storage of one protected value: its bytes masked with a stream drawn from the run's key
// and the cell's own nonce, and a keyed check of the plain bytes. The plain bytes are never kept
// in the cell; a read that finds the check broken reports to the guard the cell was made under.
class ProtectedCell {
 public:
  ProtectedCell(const ProtectedCell& other);
  ProtectedCell& operator=(const ProtectedCell& other);
  ~ProtectedCell();

  // Whether the stored bytes still match their check (no report).
  bool Intact() const;

 protected:
  ProtectedCell();
  void Store(std::string_view plain);
  // Decodes into out; a broken check is reported and the decoded bytes are returned anyway.
  void Load(std::string& out) const;
  void LoadInto(void* out, size_t size) const;

 private:
  friend class TamperGuard;
  void Decode(char* out) const;
  void Enroll(TamperGuard* guard);
  uint64_t Check() const;

  TamperGuard* guard_ = nullptr;
  ProtectedCell* prev_ = nullptr;  // the guard's list of live cells, in creation order
  ProtectedCell* next_ = nullptr;
  uint64_t nonce_ = 0;
  uint64_t check_ = 0;
  std::string encoded_;
};

}  // namespace sky
