#ifndef PLUGIN_SRC_URL_H_
#define PLUGIN_SRC_URL_H_

#include <string>
#include <string_view>

namespace Pellion::Web {

// A URL split at its delimiters: scheme://user:password@host:port/path?query. A small scanner, not
// a general grammar; odd texts give empty or partial fields. Not valid until a text with "://" was
// parsed.
class Url {
 public:
  Url() = default;
  explicit Url(const std::string& text);

  // Replaces all fields. A text without "://" leaves them empty and is logged.
  void parse(const std::string& text);
  void clear();

  bool valid() const { return !_url.empty(); }
  const std::string& host() const { return _host; }
  const std::string& password() const { return _password; }
  const std::string& path() const { return _path; }  // without its leading slash
  // `defaultPort` when the URL names none, or 0.
  unsigned short port(unsigned short defaultPort) const { return _port != 0 ? _port : defaultPort; }
  const std::string& query() const { return _query; }
  const std::string& scheme() const { return _scheme; }
  const std::string& url() const { return _url; }  // the whole text
  const std::string& user() const { return _user; }

 private:
  void scan(std::string_view rest);
  void finish(std::string_view rest, std::string_view last, std::string_view delimiters);

  std::string _host;
  std::string _password;
  std::string _path;
  unsigned short _port = 0;  // 0 when absent
  std::string _query;
  std::string _scheme;
  std::string _url;
  std::string _user;
};

}  // namespace Pellion::Web

#endif  // PLUGIN_SRC_URL_H_
