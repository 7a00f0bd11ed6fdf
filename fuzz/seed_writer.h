// What the seed writers share (the programs that write the checked-in seed
// corpora whose files the fuzzer could not find alone): their command line
// and the writing of one seed.
//   <writer> <fuzz/corpus folder>
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nesu::fuzz {

class SeedWriter {
public:
    // Takes the corpus folder from the command line; false (after the
    // usage line) when it is not given.
    bool Start(int argc, char** argv) {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
            return false;
        }
        root_ = argv[1];
        return true;
    }
    // Writes <corpus folder>/<target>/<name>.
    void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path dir = root_ / target;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path root_;
};

}  // namespace nesu::fuzz
