#include "anim/KRefCountedObject.h"

#include <unordered_set>

namespace {

// Every live object, found in constant time however many there are (a long animation makes
// tens of thousands of steps). Never destroyed, so objects released by other statics'
// destructors at exit still find it.
std::unordered_set<const KRefCountedObject*>& Registry() {
  static auto* registry = new std::unordered_set<const KRefCountedObject*>();
  return *registry;
}

}  // namespace

KRefCountedObject::KRefCountedObject() { Registry().insert(this); }

KRefCountedObject::~KRefCountedObject() { Registry().erase(this); }

size_t KRefCountedObject::GetLiveCount() { return Registry().size(); }

bool KRefCountedObject::IsLive(const KRefCountedObject* object) {
  return Registry().count(object) != 0;
}

void KAddRef(KRefCountedObject* object) {
  if (object) ++object->mRefCount;
}

void KReleaseRef(KRefCountedObject* object) {
  if (!object || object->mRefCount <= 0) return;
  if (--object->mRefCount == 0) delete object;
}
