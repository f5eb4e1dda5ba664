// Registry-script parser with a fake registry: each case is a script, the
// values present before, and the requests that must reach the registry.
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/regscript_core.h"

namespace {

using qelvm::RegRoot;

// Bytes of a script, handed out `chunk` at a time.
class StringSource final : public qelvm::RegScriptSource {
 public:
  StringSource(std::string bytes, unsigned chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  // Hands out the smallest of the caller's size, chunk_ and the bytes left, so the buffer is never
  // overrun. Ten bytes with a chunk of 3 come out as 3, 3, 3, 1 and then 0, and every later call
  // returns 0 as well.
  unsigned read(void *buffer, unsigned size) override {
    unsigned n = static_cast<unsigned>(std::min<std::size_t>({size, chunk_, bytes_.size() - pos_}));
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  // Never passes bytes_.size(), so the unsigned subtraction in read() cannot wrap.
  std::size_t pos_ = 0;
  unsigned chunk_;
};

// A registry of "ROOT\subkey\name" -> "sz:text" or "dw:number"; the default
// value is named "@".  Every write is logged; a subkey containing FAIL
// cannot be created.
class FakeRegistry final : public qelvm::RegScriptSink {
 public:
  // Seeded by a test before the run and updated by set(), so a value written earlier in a script
  // is already present when valueExists() is asked about it later.
  std::map<std::string, std::string> values;
  std::vector<std::string> log;
  // True from a successful createKey() until closeKey(). The other calls check it, which catches a
  // value request made outside a key or a key closed twice.
  bool open = false;

  // kNames is indexed by the number behind RegRoot, so its order has to match that enum. A FAIL
  // subkey returns before anything is logged or opened: the section leaves no trace in the log,
  // and a closeKey() after the failure would fail the test.
  bool createKey(RegRoot root, const char *subkey) override {
    static const char *const kNames[] = {"HKCU", "HKCR", "HKLM", "HKU"};
    EXPECT_FALSE(open) << "key left open";
    if (std::strstr(subkey, "FAIL")) return false;
    key_ = std::string(kNames[static_cast<int>(root)]) + "\\" + subkey;
    log.push_back("key " + key_);
    open = true;
    return true;
  }
  // Closing is not logged, so the expected request lists do not show it; the open flag alone
  // checks that opens and closes pair up.
  void closeKey() override {
    EXPECT_TRUE(open);
    open = false;
  }
  // A null name means the default value. The query is not logged, so only its effect on the
  // following writes is visible to a test.
  bool valueExists(const char *name) override {
    EXPECT_TRUE(open);
    auto it = values.find(path(name));
    if (it == values.end()) return false;
    // An empty string counts as missing for the default value only; a named value that holds "sz:"
    // exists.
    return name || it->second != "sz:";
  }
  void setString(const char *name, const char *text) override {
    set(name, std::string("sz:") + text);
  }
  // Stored as signed decimal text, so -42 becomes "dw:-42" and can be compared with the strings in
  // the case table.
  void setDword(const char *name, VMLong value) override {
    set(name, "dw:" + std::to_string(value));
  }

  // Length of the longest value written, without its type prefix; the bounds test compares it with
  // the line limit.
  std::size_t longestText = 0;

 private:
  std::string path(const char *name) const { return key_ + "\\" + (name ? name : "@"); }
  // Both setters end here, so the key check, the length record, the stored value and the log entry
  // stay in step.
  void set(const char *name, const std::string &v) {
    EXPECT_TRUE(open);
    // Both prefixes, "sz:" and "dw:", are three characters long; a prefix of another length would
    // make this count wrong.
    longestText = std::max(longestText, v.size() - 3);
    values[path(name)] = v;
    log.push_back(path(name) + "=" + v);
  }
  std::string key_;
};

// The first directory replaces KestraneDir and the second WindowsDir, as the macro cases show.
const qelvm::RegScriptDirs kDirs = {"C:\\Apps\\Host", "C:\\windows"};

// Runs one script and checks that the parser left no key open at the end. The returned log belongs
// to the registry, so a second run on the same one also returns the entries of the first.
std::vector<std::string> run(const std::string &script, FakeRegistry &reg, unsigned chunk = 4096,
                             const qelvm::RegScriptDirs &dirs = kDirs) {
  StringSource source(script, chunk);
  qelvm::importRegScript(source, reg, dirs);
  EXPECT_FALSE(reg.open);
  return reg.log;
}

struct Case {
  const char *what;
  std::string script;
  std::map<std::string, std::string> before;
  // The complete log in order, "key ..." entries included; an empty list means that no key was
  // created either.
  std::vector<std::string> writes;
};

const std::string kHead = "REGEDIT4\n";
const std::string kKey = "[HKEY_CURRENT_USER\\S]\n";

std::vector<Case> cases() {
  const std::string line349(349, 'x');
  return {
      {"empty file", "", {}, {}},
      {"first line only", "REGEDIT4", {}, {}},
      {"first line with a blank", "REGEDIT4 \n" + kKey + "\"a\"=\"b\"\n", {}, {}},
      {"first line in other case", "Regedit4\n" + kKey + "\"a\"=\"b\"\n", {}, {}},
      {"a UTF-8 byte-order mark before the first line",
       "\xEF\xBB\xBFREGEDIT4\r\n" + kKey + "\"a\"=\"b\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a=sz:b"}},
      {"a mark before a wrong first line",
       "\xEF\xBB\xBFREGEDIT5\n" + kKey + "\"a\"=\"b\"\n",
       {},
       {}},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFREGEDIT4\n" + kKey + "\"a\"=\"b\"\n", {}, {}},
      {"half a mark", "\xEF\xBBREGEDIT4\n" + kKey + "\"a\"=\"b\"\n", {}, {}},
      {"a mark only at the start of the file",
       kHead + "\xEF\xBB\xBF" + kKey + "\"a\"=\"b\"\n",
       {},
       {}},
      {"basic section",
       kHead + "\n" + kKey + "\"a\"=\"text\"\n\"n\"=dword:10\n@=\"dflt\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a=sz:text", "HKCU\\S\\n=dw:10", "HKCU\\S\\@=sz:dflt"}},
      {"CR LF line ends, lone CR kept",
       "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\T\\U]\r\n\"a\"=\"x\ry\"\r\n",
       {},
       {"key HKLM\\T\\U", "HKLM\\T\\U\\a=sz:x\ry"}},
      {"the four roots, subkey created without values",
       kHead + "[HKEY_CLASSES_ROOT\\c]\n\n[HKEY_USERS\\u]\n\n[HKEY_LOCAL_MACHINE\\m]\n",
       {},
       {"key HKCR\\c", "key HKU\\u", "key HKLM\\m"}},
      {"unknown root and missing backslash skip their values",
       kHead + "[HKEY_CURRENT_CONFIG\\x]\n\"a\"=\"1\"\n[HKEY_CURRENT_USER]\n\"b\"=\"2\"\n"
               "[hkey_current_user\\y]\n\"c\"=\"3\"\n[HKEY_CURRENT_USER\\S\n\"d\"=\"4\"\n",
       {},
       {}},
      {"key path ends at the last bracket",
       kHead + "[HKEY_CURRENT_USER\\a]b]\n\"v\"=\"1\"\n",
       {},
       {"key HKCU\\a]b", "HKCU\\a]b\\v=sz:1"}},
      {"a key right after a value line is consumed",
       kHead + kKey +
           "\"a\"=\"1\"\n[HKEY_CURRENT_USER\\T]\n\"b\"=\"2\"\n\n[HKEY_CURRENT_USER\\V]\n\"c\"="
           "\"3\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a=sz:1", "key HKCU\\V", "HKCU\\V\\c=sz:3"}},
      {"a key that cannot be created skips its section",
       kHead + "[HKEY_CURRENT_USER\\FAIL]\n\"a\"=\"1\"\n\n" + kKey + "\"b\"=\"2\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\b=sz:2"}},
      {"existing values are kept, macro values rewritten",
       kHead + kKey + "\"a\"=\"new\"\n\"n\"=dword:5\n\"d\"=\"KestraneDir\\\\x\"\n",
       {{"HKCU\\S\\a", "sz:old"}, {"HKCU\\S\\n", "dw:1"}, {"HKCU\\S\\d", "sz:old"}},
       {"key HKCU\\S", "HKCU\\S\\d=sz:C:\\Apps\\Host\\x"}},
      {"an empty default value counts as missing",
       kHead + kKey + "@=\"filled\"\n",
       {{"HKCU\\S\\@", "sz:"}},
       {"key HKCU\\S", "HKCU\\S\\@=sz:filled"}},
      {"a filled default value is kept",
       kHead + kKey + "@=\"filled\"\n@=dword:3\n",
       {{"HKCU\\S\\@", "sz:x"}},
       {"key HKCU\\S"}},
      {"numbers are signed decimal",
       kHead + kKey +
           "\"a\"=dword:10\n\"b\"=dword:ff\n\"c\"=dword: \t-42x\n\"d\"=dword:+7\n"
           "\"e\"=dword:99999999999\n\"f\"=dword:-99999999999\n\"g\"=dword:\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a=dw:10", "HKCU\\S\\b=dw:0", "HKCU\\S\\c=dw:-42",
        "HKCU\\S\\d=dw:7", "HKCU\\S\\e=dw:2147483647", "HKCU\\S\\f=dw:-2147483648",
        "HKCU\\S\\g=dw:0"}},
      {"other value types are passed over, the section goes on",
       kHead + kKey + "\"h\"=hex:01,02\n\"b\"= \"blank after =\"\n\"s\"=\"t\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\s=sz:t"}},
      {"a blank before = ends the section",
       kHead + kKey + "\"a\" =\"1\"\n\"b\"=\"2\"\n",
       {},
       {"key HKCU\\S"}},
      {"missing quotes end the section",
       kHead + kKey + "\"a=\"1\n\"b\"=\"2\"\n\n" + kKey + "\"c\"=\"3\n\"d\"=\"4\"\n\n" + kKey +
           "noquote=\"5\"\n\"e\"=\"6\"\n",
       {},
       {"key HKCU\\S", "key HKCU\\S", "key HKCU\\S"}},
      {"names are taken as they stand",
       kHead + kKey + "\"a\\\\b\"=\"1\"\n\"c\\\"=\"2\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a\\\\b=sz:1", "HKCU\\S\\c\\=sz:2"}},
      {"backslash runs become one, escaped quotes lose their backslash",
       kHead + kKey +
           "\"unc\"=\"\\\\\\\\server\\\\share\"\n\"q\"=\"say \\\"hi\\\"\"\n"
           "\"r\"=\"a\\\\\\\"b\"\n\"e\"=\"\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\unc=sz:\\server\\share", "HKCU\\S\\q=sz:say \"hi\"",
        "HKCU\\S\\r=sz:a\"b", "HKCU\\S\\e=sz:"}},
      {"macros are bare prefixes, matched exactly and only at the start",
       kHead + kKey +
           "\"w\"=\"WindowsDirX\"\n\"k\"=\"KestraneDir\"\n\"m\"=\"aKestraneDir\"\n"
           "\"c\"=\"kestranedir\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\w=sz:C:\\windowsX", "HKCU\\S\\k=sz:C:\\Apps\\Host",
        "HKCU\\S\\m=sz:aKestraneDir", "HKCU\\S\\c=sz:kestranedir"}},
      {"a line of 349 characters is one line",
       kHead + kKey + "\"" + line349.substr(0, 342) + "\"=\"1\"\n\"b\"=\"2\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\" + line349.substr(0, 342) + "=sz:1", "HKCU\\S\\b=sz:2"}},
      {"a longer line is read as two",
       kHead + kKey + "\"a\"=\"1\"\n" + "@=\"" + std::string(346, 'y') + "\"z\"\n",
       {},
       // 349 characters end without the closing quote; "z" is not a value line.
       {"key HKCU\\S", "HKCU\\S\\a=sz:1"}},
      {"the remainder of a long line is a line of its own",
       kHead + std::string(349, ' ') + "[HKEY_CURRENT_USER\\R]\n\"a\"=\"1\"\n",
       {},
       {"key HKCU\\R", "HKCU\\R\\a=sz:1"}},
      {"a zero byte ends the text of its line",
       kHead + kKey + "\"a\"=\"1\"" + std::string(1, '\0') + "\"b\"=\"2\"\n\"c\"=\"3\"\n",
       {},
       {"key HKCU\\S", "HKCU\\S\\a=sz:1", "HKCU\\S\\c=sz:3"}},
  };
}

TEST(RegScriptCore, Cases) {
  for (const Case &c : cases()) {
    // Small chunks split names, quotes and CR LF pairs across reads; the result must not depend on
    // where a read ends.
    for (unsigned chunk : {4096u, 1u, 3u}) {
      // A fresh registry for each chunk size, since values written by the previous pass would
      // count as existing and suppress the writes.
      FakeRegistry reg;
      reg.values = c.before;
      EXPECT_EQ(run(c.script, reg, chunk), c.writes) << c.what << " (chunk " << chunk << ")";
    }
  }
}

// The macro is expanded only when the text starts within the first 90 bytes
// of the line and the result fits 259 characters; else it stays as written.
TEST(RegScriptCore, MacroExpansionLimits) {
  struct Limit {
    // Four characters besides the name stand before the text (three quotes and the equals sign),
    // so a name of 86 puts the text at offset 90 and one of 87 at 91.
    unsigned nameLength;
    // Characters after the macro. The host directory has 12, so 247 more give a result of exactly
    // 259 and 248 give 260.
    unsigned restLength;
    bool expanded;
  };
  const Limit limits[] = {{86, 0, true},
                          {87, 0, false},  // text at offset 90 / 91
                          {1, 259 - 12, true},
                          {1, 260 - 12, false}};
  for (const Limit &l : limits) {
    const std::string name(l.nameLength, 'n'), rest(l.restLength, 'r');
    FakeRegistry reg;
    run(kHead + kKey + "\"" + name + "\"=\"KestraneDir" + rest + "\"\n", reg);
    const std::string want = l.expanded ? "sz:C:\\Apps\\Host" + rest : "sz:KestraneDir" + rest;
    // Indexing creates an empty entry when nothing was written, so a skipped write shows up as a
    // mismatch with "".
    EXPECT_EQ(reg.values["HKCU\\S\\" + name], want) << l.nameLength << " " << l.restLength;
  }
  // Unknown directory: the macro stays.
  FakeRegistry reg;
  // The null second directory is the unknown one.
  run(kHead + kKey + "\"w\"=\"WindowsDir\\x\"\n", reg, 4096, {"C:", nullptr});
  EXPECT_EQ(reg.values["HKCU\\S\\w"], "sz:WindowsDir\\x");
  // Host directory at the root of a drive: the bare drive and colon.
  run(kHead + kKey + "\"h\"=\"KestraneDir\\\\f.txt\"\n", reg, 4096, {"C:", nullptr});
  // The script holds two backslashes after the macro; they collapse to one, which joins the bare
  // "C:" to the file name.
  EXPECT_EQ(reg.values["HKCU\\S\\h"], "sz:C:\\f.txt");
}

// Whatever the bytes, the parser stays inside its buffers (the sanitizers
// watch the native build) and sends no text longer than a line.
TEST(RegScriptCore, BadInputStaysInBounds) {
  std::vector<std::string> scripts = {
      kHead + kKey + "\"a\"=\"" + std::string(10000, 'v') + "\"\n\"b\"=\"2\"\n",
      kHead + "[" + std::string(10000, '\\') + "]\n",
      kHead + kKey + std::string(10000, '"') + "\n",
      kHead + kKey + "\"a\"=\"" + std::string(5000, '\\') + "\"\n",
      kHead + kKey + "\"a\"=\"KestraneDir" + std::string(400, '\\') + "\"\n",
  };
  // The fixed seed makes the same scripts on every run, so a failure can be repeated.
  std::mt19937 rng(2);
  const char alphabet[] = "[]\\\"@=:dword\r\n\0 KestraneDirWindowsDirHKEY_CURRENT_USER";
  for (int i = 0; i < 300; ++i) {
    // Odd rounds start inside an open key so that the noise reaches the value parsing; even rounds
    // have noise from the very first byte.
    std::string s = i % 2 ? kHead + kKey : std::string();
    const unsigned n = rng() % 2000;
    // Rounds divisible by 3 use arbitrary bytes, the others draw from the alphabet. Its size less
    // one drops only the terminator, so the zero byte inside it can still be drawn.
    for (unsigned k = 0; k < n; ++k)
      s += i % 3 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
    scripts.push_back(s);
  }
  for (const std::string &s : scripts) {
    FakeRegistry reg;
    // The chunk size runs from 1 to 7 depending on the script's length: 14 bytes are read one at a
    // time, 20 bytes in sevens.
    run(s, reg, 1 + static_cast<unsigned>(s.size() % 7));
    EXPECT_LE(reg.longestText, qelvm::kRegLineMax);
  }
}

}  // namespace
