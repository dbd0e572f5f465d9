"""The service one-definition check on a small tree: one services header with
its wrappers, and an owner header changed one way per case."""

import os
import tempfile
import unittest

import service_odr_check

SERVICE = """#pragma once
#include <string>
struct ProjektInfo;
struct Iface {
  virtual void Renumber(ProjektInfo* projekt) = 0;  // a method, not a wrapper
};
inline void Renumber(ProjektInfo* p) { Service<Iface>::Get().Renumber(p); }
inline int Render(ProjektInfo* p, const std::string& path,
                  int32_t length = 0) {
  return Service<Iface>::Get().Render(p, path, length);
}
"""


class ServiceOdrCheckTest(unittest.TestCase):
    def errors(self, owner):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "view", "services"))
            os.makedirs(os.path.join(root, "model"))
            with open(os.path.join(root, "view", "services", "work.h"), "w") as f:
                f.write(SERVICE)
            with open(os.path.join(root, "model", "owner.h"), "w") as f:
                f.write(owner)
            return service_odr_check.check(root)[0]

    def test_clashes(self):
        cases = [
            ("void Renumber(ProjektInfo* projekt);", 1),
            ("// a comment\nvoid Renumber(struct ProjektInfo *);", 1),
            ("int Render(ProjektInfo* p,\n           const std::string& name, int32_t max);", 1),
            ("void Renumber(ProjektInfo* a);\nint Render(ProjektInfo*, const std::string&, int32_t);", 2),
        ]
        for owner, count in cases:
            with self.subTest(owner=owner):
                self.assertEqual(len(self.errors(owner)), count)

    def test_no_clash(self):
        cases = [
            "namespace model {\nvoid Renumber(ProjektInfo* projekt);\n}  // namespace model",
            "void Renumber(ProjektInfo* projekt, int from);",
            "void Renumber(const ProjektInfo* projekt);",
            "inline void Renumber(ProjektInfo* p) {}",
            "struct Owner {\n  void Renumber(ProjektInfo* projekt);\n};",
            "// void Renumber(ProjektInfo* projekt);",
            "int Render(ProjektInfo* p, const std::string& name);",
        ]
        for owner in cases:
            with self.subTest(owner=owner):
                self.assertEqual(self.errors(owner), [])


if __name__ == "__main__":
    unittest.main()
