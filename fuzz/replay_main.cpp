// Runs a fuzz target once on every file of the folders or files it is given.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by the fuzz target this is linked with; the C linkage must match.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file passes size 0 and a pointer that may be null.
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file()) RunOne(entry.path()), ++count;
    } else {
      RunOne(arg), ++count;
    }
  }
  // An empty folder must not pass for a successful replay.
  if (count == 0) {
    std::fprintf(stderr, "replay: no input found\n");
    return 1;
  }
  // A target reports a failure by aborting, so getting here means that no input failed.
  std::printf("replay: %d inputs ran\n", count);
  return 0;
}
