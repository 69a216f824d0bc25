// The process under a locale whose decimal mark is a comma, in the environment (which the
// window layer applies when it starts) and in effect; the previous locale returns at the
// end of the scope.
#pragma once

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

class CommaLocale {
 public:
  static constexpr char kName[] = "de_DE.UTF-8";
  static constexpr char kMissing[] = "locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";

  CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* env = std::getenv("LC_ALL")) savedEnv_ = env;
    ::setenv("LC_ALL", kName, 1);
    available_ = std::setlocale(LC_ALL, "") && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  }
  ~CommaLocale() {
    if (savedEnv_)
      ::setenv("LC_ALL", savedEnv_->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
    std::setlocale(LC_ALL, saved_.c_str());
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool available() const { return available_; }

 private:
  std::string saved_;
  std::optional<std::string> savedEnv_;
  bool available_ = false;
};
