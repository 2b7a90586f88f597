/*
 * Runs the des verb: it checks the word count and the text lengths, then normalizes the key and
 * data through FormatDesKeyText and FormatDesDataText. It then prints either the encrypted or
 * decrypted data, or the left and right strength of the key. A usage or length error exits with 1.
 */
#include <iostream>

#include "cli/cli_verbs.h"
#include "tools/des_tool_logic.h"

int RunDesVerb(const std::vector<std::string>& args) {
  const std::string verb = args.empty() ? std::string() : args[0];
  const bool crypt = verb == "encrypt" || verb == "decrypt";
  // The only accepted forms are encrypt or decrypt with KEY and DATA, or strength with KEY alone.
  // An empty list fails here too, because the verb is then empty.
  if (!(crypt && args.size() == 3) && !(verb == "strength" && args.size() == 2)) {
    std::cerr << "quillon-cli: des encrypt KEY DATA | des decrypt KEY DATA | des strength KEY\n";
    return 1;
  }
  if (args[1].size() > kDesKeyTextLimit || (crypt && args[2].size() > kDesDataTextLimit)) {
    std::cerr << "quillon-cli: the key has at most 32 hex digits and the data at most 16\n";
    return 1;
  }
  const std::string key = FormatDesKeyText(args[1]);
  if (crypt) {
    std::cout << DesToolCrypt(key, FormatDesDataText(args[2]), verb == "encrypt") << "\n";
  } else {
    const DesKeyStrength strength = DesToolKeyStrength(key);
    std::cout << "L: " << strength.left << "\nR: " << strength.right << "\n";
  }
  return 0;
}
