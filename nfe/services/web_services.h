#pragma once
// TWebServices: the web-service clients of one NF-e component, each its own
// class and file, and the composite operations that chain them.
namespace nfe {

class TVstNFe;

class TWebServices {
public:
  explicit TWebServices(TVstNFe& Owner) : FOwner(Owner) {}
  TWebServices(const TWebServices&) = delete;
  TWebServices& operator=(const TWebServices&) = delete;

  TVstNFe& Owner() const { return FOwner; }

private:
  TVstNFe& FOwner;
};

}  // namespace nfe
