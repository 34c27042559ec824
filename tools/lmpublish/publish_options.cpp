#include "publish_options.h"

#include <charconv>
#include <cwctype>

#include "platform/text_convert.h"
#include "release_limits.h"

std::string PublishUsage() {
  return std::string(
    "Usage: lmpublish BUILD_FOLDER OUT_FOLDER [options]\n"
    "  or:  lmpublish keygen [--root] SECRET_KEY_FILE\n"
    "  or:  lmpublish certify ROOT_SECRET_KEY_FILE --key PUBLIC_KEY [--key ...] --version N\n"
    "           [--expires DAYS] [--serial-floor N] [--previous-root OLD_ROOT_SECRET_KEY_FILE]\n"
    "           [--chain OLD_KEYS_FILE] --out KEYS_FILE\n"
    "  or:  lmpublish verify RELEASE (--key PUBLIC_KEY | --root ROOT_PUBLIC_KEY)\n"
    "  or:  lmpublish resign RELEASE --sign SECRET_KEY_FILE [--keys KEYS_FILE] [--serial N]\n"
    "           [--expires DAYS]\n"
    "  or:  lmpublish rollout RELEASE PERCENT --sign SECRET_KEY_FILE [--serial N] [--expires DAYS]\n"
    "\n"
    "Publishing writes OUT_FOLDER/Update.ini and one package NAME.acm per file of\n"
    "BUILD_FOLDER.\n"
    "  --run FILE[=ACTION]       run FILE after installing it (default ACTION \"@filename@\";\n"
    "                            ACTION must hold \"@filename@\" and not \"regsvr32\")\n"
    "  --register FILE[=ACTION]  register FILE (default ACTION \"regsvr32 /s @filename@\";\n"
    "                            ACTION must hold \"regsvr32\")\n"
    "  --system32 FILE           install FILE in the system folder\n"
    "  --exclude GLOB            skip matching files and folders (\"*\", \"?\", \"**\"; a GLOB\n"
    "                            without \"/\" matches a name at any depth); repeatable\n"
    "  --only-changed PREVIOUS_UPDATE_INI\n"
    "                            make packages only for files whose crc differs from the\n"
    "                            previous manifest; Update.ini still lists every file\n"
    "  --delta-from OLD_BUILD    also write a delta NAME.OLDCRC.delta for each file that\n"
    "                            differs from its copy in the earlier build folder\n"
    "                            OLD_BUILD (when under half its package), listed in\n"
    "                            OUT_FOLDER/Update.delta; repeatable\n"
    "  --sign SECRET_KEY_FILE    also write OUT_FOLDER/Update.sig, the signed list of\n"
    "                            Update.ini and every package (with --only-changed the\n"
    "                            previous folder's Update.sig gives the unchanged ones)\n"
    "  --keys KEYS_FILE          also write OUT_FOLDER/Update.keys, the key statement of\n"
    "                            lmpublish certify, named in Update.sig; it must list the\n"
    "                            --sign key\n"
    "  --serial N                the release's serial (default: the current Unix time)\n"
    "  --expires DAYS            clients refuse the release after DAYS days (default 30)\n"
    "  --rollout PERCENT         only PERCENT (1 to 100) of the installations take the\n"
    "                            release, each by its own update_install_id (default 100)\n"
    "  --quiet                   no progress on standard error\n"
    "  --help                    show this text\n"
    "\n"
    "keygen writes a new Ed25519 secret key (mode 0600, never over a file) and prints the\n"
    "public key, the clients' update_public_key, as one Base64 line. With --root it makes\n"
    "the root key, kept offline, and prints the clients' update_root_key.\n"
    "\n"
    "certify writes KEYS_FILE, a key statement signed by the root: the signing keys in force\n"
    "(PUBLIC_KEY: the Base64 line or a file holding it), version N (above every earlier\n"
    "one), an expiry DAYS ahead (default 365) and, with --serial-floor, the serial from\n"
    "which clients that first take it accept releases again. --previous-root changes the\n"
    "root (the old root signs too); --chain OLD_KEYS_FILE keeps the changes of root that\n"
    "statement carries, so that clients that skipped releases follow them.\n"
    "\n"
    "verify checks a release folder or base URL as a client would: one with update_public_key\n"
    "PUBLIC_KEY, or with update_root_key ROOT_PUBLIC_KEY (the key statement's chain from that\n"
    "root); each is the Base64 line or a file holding it. Prints one line per problem, and a\n"
    "warning when the release or its key statement expires within 7 days.\n"
    "\n"
    "resign writes a new RELEASE/Update.sig for the release folder as it stands, leaving\n"
    "Update.ini and the packages alone: the folder must match its current Update.sig,\n"
    "signed with this key (expired or not) or with one that the release's Update.keys lists;\n"
    "--keys puts in a new key statement. The serial must be above the old one\n"
    "(default: the current Unix time, or the old serial + 1 when that is higher); the\n"
    "release expires DAYS days ahead (default 30).\n"
    "\n"
    "rollout changes the share of the installations that take the release to PERCENT\n"
    "(0 to 100; 0 halts it: those that took it keep it, no other takes it), signing it\n"
    "again as resign does.\n"
    "\n"
    "FILE is a path relative to BUILD_FOLDER or a bare file name. No ACTION may hold \"=\".\n"
    "Paths are checked against an installation folder of ") +
         std::to_string(kAssumedInstallFolderLength) + " characters, a download root of " +
         std::to_string(kAssumedDownloadRootLength) + "\nand a system folder of " +
         std::to_string(kAssumedSystemFolderLength) + ": the updater takes at most " + std::to_string(platform::kMaxPathLength) +
         ".\nexit status: 0 success, 1 refused or failed, 2 usage error\n";
}

namespace {

// Why a run or register action cannot work, or empty.
std::string ActionProblem(const std::wstring& action, bool isRegister) {
  if (action.find(L'=') != std::wstring::npos) return "an action must not hold \"=\"";
  // ManifestText writes an action as a single line. A line break inside it would end that line and
  // let the rest pass for further manifest lines.
  for (wchar_t c : action)
    if (std::iswcntrl(static_cast<wint_t>(c))) return "an action must not hold control characters";
  // The word "regsvr32" is what separates the two kinds: a register action needs it and a run
  // action must not have it. An empty action, as in "a.exe=", fails for either kind because the
  // required text is not there.
  const bool hasRegsvr = action.find(L"regsvr32") != std::wstring::npos;
  if (isRegister) return hasRegsvr ? "" : "a register action must hold \"regsvr32\"";
  if (hasRegsvr) return "a run action must not hold \"regsvr32\"";
  if (action.find(L"@filename@") == std::wstring::npos) return "a run action must hold \"@filename@\"";
  return "";
}

// Decimal digits only, within `limit`.
template <class Number>
bool ReadCount(const std::string& text, Number limit, Number& out) {
  // from_chars skips no blanks and takes no "+", and the whole text has to be used up: "1.5" stops
  // at the point and is refused. A number too big for the type comes back as an error. `out` may
  // be written even when the result is false, so it counts only after true.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && text[0] != '-' && error == std::errc() && end == text.data() + text.size() &&
         out <= limit;
}

// FILE[=ACTION]: a name never holds "=", so the first one ends it.
std::string ParseActionRequest(const std::string& arg, bool isRegister, ActionRequest& request) {
  const std::wstring text = platform::Utf8ToWide(arg);
  const std::size_t equals = text.find(L'=');
  // Without "=" the position is npos, and substr then takes the whole text.
  request.file = text.substr(0, equals);
  if (request.file.empty()) return "no file named";
  // The default actions meet the rules of ActionProblem as they stand, so only a given action is
  // checked.
  if (equals == std::wstring::npos) {
    request.action = isRegister ? L"regsvr32 /s @filename@" : L"@filename@";
    return "";
  }
  // A second "=" ends up in the action, where ActionProblem refuses it: "x.exe=@filename@ ?v=2"
  // gives the action "@filename@ ?v=2".
  request.action = text.substr(equals + 1);
  return ActionProblem(request.action, isRegister);
}

bool IsSigningOption(const std::string& arg) {
  return arg == "--sign" || arg == "--keys" || arg == "--serial" || arg == "--expires";
}

// A share of installations in percent, from `least` to 100.
std::string ParseShare(const std::string& value, unsigned least, std::optional<unsigned>& share) {
  if (share) return "given twice";
  share = 0;
  return ReadCount(value, 100u, *share) && *share >= least
             ? ""
             : "not a percentage from " + std::to_string(least) + " to 100";
}

// The value of --sign, --keys, --serial or --expires; a problem, or empty.
std::string ParseSigningValue(const std::string& arg, const std::string& value, PublishOptions& o) {
  if (arg == "--sign" || arg == "--keys") {
    std::optional<std::wstring>& file = arg == "--sign" ? o.secretKeyFile : o.keysFile;
    if (file) return "given twice";
    file = platform::Utf8ToWide(value);
    return "";
  }
  if (arg == "--serial") {
    if (o.serial) return "given twice";
    o.serial = 0;
    return ReadCount(value, UINT64_MAX, *o.serial) ? "" : "not a whole number";
  }
  if (o.expiresDays) return "given twice";
  o.expiresDays = 0;
  return ReadCount(value, kMaxExpiryDays, *o.expiresDays) && *o.expiresDays > 0
             ? ""
             : "not a number of days from 1 to " + std::to_string(kMaxExpiryDays);
}

}  // namespace

ParsedOptions ParsePublishOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  PublishOptions& o = parsed.options;
  std::vector<std::wstring> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return parsed;
    }
    if (arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(platform::Utf8ToWide(arg));
      continue;
    }
    const bool takesValue = arg == "--run" || arg == "--register" || arg == "--system32" ||
                            arg == "--exclude" || arg == "--only-changed" || arg == "--delta-from" ||
                            arg == "--rollout" || IsSigningOption(arg);
    if (!takesValue) {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = arg + " needs a value";
      return parsed;
    }
    const std::string& value = args[++i];
    std::string problem;
    if (arg == "--run" || arg == "--register") {
      const bool isRegister = arg == "--register";
      ActionRequest request;
      problem = ParseActionRequest(value, isRegister, request);
      (isRegister ? o.registers : o.runs).push_back(request);
    } else if (value.empty()) {
      problem = "an empty value";
    } else if (arg == "--system32") {
      o.system32.push_back(platform::Utf8ToWide(value));
    } else if (arg == "--exclude") {
      o.excludes.push_back(platform::Utf8ToWide(value));
    } else if (arg == "--delta-from") {
      o.deltaFrom.push_back(platform::Utf8ToWide(value));
    } else if (IsSigningOption(arg)) {
      problem = ParseSigningValue(arg, value, o);
    } else if (arg == "--rollout") {
      problem = ParseShare(value, 1, o.rollout);
    } else if (o.previousManifest) {
      problem = "given twice";
    } else {
      o.previousManifest = platform::Utf8ToWide(value);
    }
    if (!problem.empty()) {
      parsed.error = arg + " " + value + ": " + problem;
      return parsed;
    }
  }
  if ((o.serial || o.expiresDays || o.rollout || o.keysFile) && !o.secretKeyFile) {
    parsed.error = std::string(o.serial        ? "--serial"
                               : o.expiresDays ? "--expires"
                               : o.rollout     ? "--rollout"
                                               : "--keys") +
                   " needs --sign";
    return parsed;
  }
  if (positional.size() != 2) {
    parsed.error = "expected BUILD_FOLDER and OUT_FOLDER";
    return parsed;
  }
  o.buildFolder = positional[0];
  o.outFolder = positional[1];
  return parsed;
}

namespace {

// The options of a command that signs a published release again: its
// positional arguments in `positional`.
ParsedOptions ParseResigningCommand(const std::vector<std::string>& args, std::vector<std::string>& positional) {
  ParsedOptions parsed;
  PublishOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!IsSigningOption(arg)) {
      if (arg.size() > 1 && arg[0] == '-') {
        parsed.error = "unknown option " + arg;
        return parsed;
      }
      positional.push_back(arg);
      continue;
    }
    if (i + 1 == args.size()) {
      parsed.error = arg + " needs a value";
      return parsed;
    }
    const std::string& value = args[++i];
    const std::string problem = value.empty() ? "an empty value" : ParseSigningValue(arg, value, o);
    if (!problem.empty()) {
      parsed.error = arg + " " + value + ": " + problem;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace

ParsedOptions ParseResignOptions(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  ParsedOptions parsed = ParseResigningCommand(args, positional);
  if (!parsed.error.empty()) return parsed;
  if (positional.size() != 1 || !parsed.options.secretKeyFile) {
    parsed.error = "expected resign RELEASE --sign SECRET_KEY_FILE";
    return parsed;
  }
  parsed.options.outFolder = platform::Utf8ToWide(positional[0]);
  return parsed;
}

ParsedOptions ParseRolloutOptions(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  ParsedOptions parsed = ParseResigningCommand(args, positional);
  if (!parsed.error.empty()) return parsed;
  if (positional.size() != 2 || !parsed.options.secretKeyFile) {
    parsed.error = "expected rollout RELEASE PERCENT --sign SECRET_KEY_FILE";
    return parsed;
  }
  parsed.options.outFolder = platform::Utf8ToWide(positional[0]);
  const std::string problem = ParseShare(positional[1], 0, parsed.options.rollout);
  if (!problem.empty()) parsed.error = positional[1] + ": " + problem;
  return parsed;
}
