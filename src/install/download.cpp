#include "install/download.h"
#include <fstream>
#include <vector>
#include "core/files.h"
#include "core/http_client.h"
#include "core/utf8.h"
#include "platform/crypto.h"
namespace orv {
static bool ieq(std::string_view a, std::string_view b){ if(a.size()!=b.size())return false; for(size_t i=0;i<a.size();i++){ if(std::tolower((unsigned char)a[i])!=std::tolower((unsigned char)b[i]))return false;} return true;}
MaybeError download_file(const std::string& url, const std::filesystem::path& dest, const std::string& sha256, const JobProgressRef& progress){
  std::error_code ec; if(dest.has_parent_path()){ std::filesystem::create_directories(dest.parent_path(), ec); if(ec) return ec.message(); }
  auto client = http_agent(); auto resp = client.get(url); if(!resp) return url + ": " + resp.error();
  std::ofstream out(dest, std::ios::binary|std::ios::trunc); if(!out) return path_text(dest)+": cannot create";
  platform::Sha256 h; std::vector<char> buf(65536);
  for(;;){ auto n = resp->read(buf); if(!n){ return url + ": " + n.error(); } if(*n==0)break; h.update(buf.data(), *n); out.write(buf.data(), *n); if(!out) return "write failed"; progress->add_done(*n); }
  out.close(); auto d = to_hex(h.finish()); if(!ieq(d, sha256)){ std::filesystem::remove(dest, ec); return url + ": checksum mismatch, download corrupted"; }
  return std::nullopt; }
Result<std::string> sha256_file(const std::filesystem::path& path){ std::ifstream in(path, std::ios::binary); if(!in) return err("cannot open"); platform::Sha256 h; std::vector<char> buf(1<<20); while(in){ in.read(buf.data(), buf.size()); auto n=in.gcount(); if(n>0)h.update(buf.data(), n);} if(in.bad()) return err("read"); return to_hex(h.finish()); }
std::string with_cache_buster(std::string_view url, std::string_view digest){ std::string s(url); s += (s.find('?')!=std::string::npos)?'&':'?'; s+="v="; s+=digest.substr(0, std::min<size_t>(16,digest.size())); return s; }
}
