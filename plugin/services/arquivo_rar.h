#pragma once
// TArquivoRar: a RAR 4 archive with stored (uncompressed) entries. Files are
// added by their base name, as "a -ep" adds them; an entry of the same name
// is replaced. Gravar writes the whole archive under a temporary name in the
// archive's folder and renames it, so a reader never sees half an archive.
#include <string>
#include <vector>

namespace plugin {

class TArquivoRar {
public:
  explicit TArquivoRar(std::string caminho) : caminho_(std::move(caminho)) {}

  const std::string& Caminho() const { return caminho_; }
  void Adicionar(const std::string& arquivo);
  int Quantidade() const { return static_cast<int>(arquivos_.size()); }
  // Raises rtl::EInOutError naming the file that failed; the earlier archive
  // of that name is then left as it was.
  void Gravar() const;

private:
  std::string caminho_;
  std::vector<std::string> arquivos_;
};

}  // namespace plugin
