#pragma once
// Calls into areas that are built after their caller. The caller owns an
// interface of pure virtual methods and a default implementation that does
// the neutral thing (nothing to draw, nothing plays, nothing written) and
// notes that it was reached. The owning area implements the interface
// (final, every method override) and installs it with its Install…()
// function; until then the default answers. Free functions with the names
// the rest of the code calls forward to Service<Interface>::Get() in one line.
//
//   struct DefaultModelViews;                 // caller's header
//   struct ModelViews {
//     static constexpr const char* kArea = "views";
//     static constexpr const char* kName = "ModelViews";
//     using Default = DefaultModelViews;
//     virtual ~ModelViews() = default;
//     virtual void RedrawProjekt(ProjektInfo*) = 0;
//   };
//   struct DefaultModelViews final : ModelViews {
//     using ModelViews::kArea;
//     void RedrawProjekt(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
//   };
//   inline void RedrawProjekt(ProjektInfo* p) { Service<ModelViews>::Get().RedrawProjekt(p); }
//
// An area counts as installed once one of its implementations is installed;
// the commands of an area that is not installed are greyed. ui thread.
#include <string>
#include <vector>

namespace service {

// Called by a default method: remembers "area.function".
void NoteDefaultReached(const char* area, const char* function);
// Every "area.function" noted since the last ClearDefaultsReached, in order,
// each once.
std::vector<std::string> DefaultsReached();
void ClearDefaultsReached();

// True once an implementation of one of the area's interfaces is installed.
bool IsInstalled(const std::string& area);
// Every interface slot of the program, as "area/Interface" with whether it is
// installed (a slot exists from the start once its interface is called or
// installed anywhere in the program).
struct SlotState {
  std::string area;
  std::string interfaceName;
  bool installed = false;
};
std::vector<SlotState> Slots();

// Puts every slot back on its default and forgets the defaults reached
// (test fixtures call it before each test).
void ResetAll();

// Bookkeeping of Service<>; not for direct use.
struct SlotBase {
  const char* area;
  const char* interfaceName;
  bool installed = false;
  SlotBase(const char* area, const char* interfaceName);
  virtual ~SlotBase() = default;
  virtual void Uninstall() = 0;
};

}  // namespace service

// The installed implementation of Interface, or its default
// (Interface::Default, which Interface's header defines).
template <class Interface>
class Service {
 public:
  static Interface& Get() {
    static_cast<void>(registered_);
    Slot& s = TheSlot();
    return s.current ? *s.current : s.fallback;
  }
  // Installs impl (not owned; it must live until uninstalled); nullptr goes
  // back to the default.
  static void Install(Interface* impl) {
    static_cast<void>(registered_);
    Slot& s = TheSlot();
    s.current = impl;
    s.installed = impl != nullptr;
  }
  static bool Installed() { return TheSlot().current != nullptr; }

 private:
  struct Slot final : service::SlotBase {
    Slot() : SlotBase(Interface::kArea, Interface::kName) {}
    void Uninstall() override {
      current = nullptr;
      installed = false;
    }
    typename Interface::Default fallback;
    Interface* current = nullptr;
  };
  static Slot& TheSlot() {
    static Slot slot;
    return slot;
  }
  // Every slot of the program exists from its start, called yet or not, so
  // that a slot nobody installs shows in service::Slots().
  static inline const bool registered_ = (TheSlot(), true);
};

// In a default method: notes the method as reached.
#define TESS_DEFAULT_REACHED() ::service::NoteDefaultReached(kArea, __func__)
