/*
 * Reads the client's install path from the key opened at construction and explains each failure.
 * ReadSetupPath sorts the outcome into usable value, unusable value and no value, and only the
 * last looks at the machine-wide key for a hint. GetSetupPathReader shares one reader within the
 * process.
 */
#include "shell/setup_path_reader.h"

#include <new>

#include "platform/path_limit.h"

namespace {

constexpr wchar_t kSetupValue[] = L"setup_path";

}  // namespace

CSetupPathReader::CSetupPathReader() : CSetupPathReader(platform::ChooseConfigRoot()) {}

// The root is kept so that failure texts name the key that was tried, even when it did not open
// and key is null.
CSetupPathReader::CSetupPathReader(platform::ConfigRoot chosen)
    : root(chosen), key(platform::ConfigKey::Open(chosen, kSetupKeyPath)) {}

bool CSetupPathReader::ReadSetupPath(std::wstring& out) {
  const std::wstring location = platform::ConfigKeyLocation(root, kSetupKeyPath);
  std::optional<std::wstring> value = key ? key->ReadValue(kSetupValue) : std::nullopt;
  // The longest accepted value has 259 characters; the text below spells out 260 and has to change
  // together with kMaxPathLength.
  if (value && !value->empty() && value->size() <= platform::kMaxPathLength) {
    out = *value;
    return true;
  }
  if (value) {
    cause = L"setup_path in " + location + (value->empty() ? L" is empty" : L" is 260 characters or longer");
    return false;
  }
  cause = (key ? L"no setup_path in " : L"cannot open ") + location;
  // A user without administrative rights reads the user's key; an installation
  // made for every user is not theirs to update.
  if (root == platform::ConfigRoot::User && !MachineValue().empty())
    cause += L", but " + platform::ConfigKeyLocation(platform::ConfigRoot::Machine, kSetupKeyPath) +
             L" has one: the installation is machine-wide and needs administrative rights to update";
  return false;
}

std::wstring CSetupPathReader::MachineValue() const {
  auto machine = platform::ConfigKey::Open(platform::ConfigRoot::Machine, kSetupKeyPath,
                                           platform::ConfigAccess::ReadOnly);
  return machine ? machine->ReadValue(kSetupValue).value_or(L"") : L"";
}

CSetupPathReader* GetSetupPathReader() {
  static CSetupPathReader* reader = nullptr;
  // If the allocation fails the pointer stays null and the next call tries again. The check takes
  // no lock; StartUpdate makes its call before its worker exists.
  if (!reader) reader = new (std::nothrow) CSetupPathReader();
  return reader;
}
