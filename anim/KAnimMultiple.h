// Runs all its children at once and finishes when the last of them has finished. Started
// without children it finishes at once.
#pragma once

#include <list>
#include <unordered_map>

#include "anim/KAnimProcess.h"

class KAnimMultiple : public IKAnimListener, public IKAnimManager, public KAnimProcess {
public:
  KAnimMultiple() = default;
  ~KAnimMultiple() override;

  // A process the group already holds is not added again: it runs once.
  void Add(KAnimProcess* process) override;
  void Start() override;
  // Finishes every remaining child, then tells the group's listeners once.
  void Finish() override;
  void Cancel() override;
  void OnProcessFinished(KAnimProcess* process) override;

  size_t GetChildCount() const { return mChildren.size(); }

private:
  // Walks a snapshot, so children leaving the list while it runs do not disturb it.
  template <class F>
  void ForEachChild(F f);

  // Takes the child out of the list; false when the group does not hold it.
  bool Drop(KAnimProcess* process);

  std::list<KAnimProcess*> mChildren;
  // Where each child stands in the list, so that a group of thousands of steps finds the one
  // that finished, or checks one it walks, without searching the list each time.
  std::unordered_map<KAnimProcess*, std::list<KAnimProcess*>::iterator> mPlaces;
};
