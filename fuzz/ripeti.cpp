// Replays inputs through a fuzz target without libFuzzer: each argument is a
// file or a folder of files, each file one input. A target that finds a
// fault aborts, so the replay fails. Built with any compiler, so the seed
// corpus runs on every platform the tests run on.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n);

namespace {

void ripeti(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string dati((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(dati.data()), dati.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t quanti = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& voce : std::filesystem::directory_iterator(argv[i])) {
                files.push_back(voce.path());
            }
        } else {
            files.emplace_back(argv[i]);
        }
        for (const auto& file : files) {
            ripeti(file);
            ++quanti;
        }
    }
    std::printf("%zu inputs replayed, no fault\n", quanti);
    return quanti > 0 ? 0 : 1;
}
