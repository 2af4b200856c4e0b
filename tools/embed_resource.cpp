// Turns one file into a C++ source holding its bytes and their 32-bit length.
// Plain brace-initialised arrays compile with GCC, Clang, MinGW and MSVC alike, which
// assembler tricks such as .incbin do not.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the whole input into memory, then writes it out as a decimal array named by the third
// argument, with a matching _len constant, inside KvDownloader::Res. Wrong usage exits with 2, a
// file error with 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_resource <input> <output.cpp> <symbol>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed_resource: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The emitted length is a std::uint32_t, so a larger input could not be described correctly.
    if (bytes.size() > UINT32_MAX) {
        std::fprintf(stderr, "embed_resource: %s is too large\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "embed_resource: cannot write %s\n", argv[2]);
        return 1;
    }
    const std::string sym = argv[3];
    std::fprintf(out, "#include <cstdint>\nnamespace KvDownloader {\nnamespace Res {\n");
    // A const at namespace scope has internal linkage in C++; the extern declaration before it
    // lets other sources link to the array.
    std::fprintf(out, "extern const unsigned char %s[];\nconst unsigned char %s[] = {", sym.c_str(),
                 sym.c_str());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(out, "%s%u,", (i % 24 == 0) ? "\n" : "", bytes[i]);
    }
    // An array can't have zero elements, so empty input gets one 0 byte while its length stays 0.
    if (bytes.empty()) {
        std::fprintf(out, "0");
    }
    std::fprintf(out, "\n};\nextern const std::uint32_t %s_len;\n", sym.c_str());
    std::fprintf(out, "const std::uint32_t %s_len = %luu;\n", sym.c_str(),
                 static_cast<unsigned long>(bytes.size()));
    std::fprintf(out, "}  // namespace Res\n}  // namespace KvDownloader\n");
    // Closing flushes buffered output, so a write that fails at this point still gives exit code
    // 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
