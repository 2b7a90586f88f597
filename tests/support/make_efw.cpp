// quillon-make-efw: an encrypted firmware file from a plain image (padded with FFh to whole
// 256-byte chunks) or from the test sample image, for tests and demonstrations. The password is
// the first line of standard input.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/efw_builder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quillon-make-efw IMAGE|--sample=N OUT.efw   (password on standard input)\n";
    return 1;
  }
  const std::string source = argv[1];
  std::vector<uint8_t> plain;
  if (source.rfind("--sample=", 0) == 0) {
    const int chunks = std::atoi(source.c_str() + 9);
    if (chunks < 1 || chunks > 4096) {
      std::cerr << "quillon-make-efw: --sample takes 1..4096 chunks\n";
      return 1;
    }
    plain = efw::SampleImage(chunks);
  } else {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      std::cerr << "quillon-make-efw: cannot read " << source << "\n";
      return 1;
    }
    plain.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (plain.empty()) plain.resize(256, 0xFF);
    plain.resize((plain.size() + 255) / 256 * 256, 0xFF);
  }
  std::string password;
  std::getline(std::cin, password);
  if (password.size() > 16) {
    std::cerr << "quillon-make-efw: the password has at most 16 characters\n";
    return 1;
  }
  const std::vector<uint8_t> file = efw::Build(plain, password);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::cerr << "quillon-make-efw: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << argv[2] << ": " << plain.size() / 256 << " chunks\n";
  return 0;
}
