/*
 * Drives TClientDataSet through its public calls and compares what its fields, cursor, filters,
 * packets and listeners report. A data set gets its fields either from FieldDefs followed by
 * CreateDataSet, as in DefineOrders, or from a loaded packet. Rows then pass through Append,
 * Insert or Edit, the field setters and Post, or through AppendRecord in one step. Each test
 * builds its own data sets, so no rows carry over from one test to another. The packet test writes
 * to a TempDir and has the external xmllint program judge the file through RunProgram.
 */
#include <fcntl.h>
#include <sys/wait.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "rtl/data_set.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

using namespace rtl;

namespace {

// The folder is created by the member initializer and removed with its contents when the object
// leaves scope, also when an ASSERT returns early. Callers append file names directly to path, so
// it must end with a separator.
struct TempDir {
  std::string path = MakeTempFolder("rtl_ds_test_");
  ~TempDir() { std::filesystem::remove_all(path); }
};

// Orders with one field of each kind the caches and reports use.
void DefineOrders(TClientDataSet& ds) {
  ds.FieldDefs().Clear();
  // The last argument makes PEDIDO required, which is what a Post with a Null number is later
  // refused for.
  ds.FieldDefs().Add("PEDIDO", ftInteger, 0, true);
  ds.FieldDefs().Add("CLIENTE", ftString, 10);
  ds.FieldDefs().Add("TOTAL", ftCurrency);
  ds.FieldDefs().Add("PESO", ftFloat);
  ds.FieldDefs().Add("DATA", ftDate);
  ds.FieldDefs().Add("HORA", ftDateTime);
  ds.FieldDefs().Add("PAGO", ftBoolean);
  ds.FieldDefs().Add("OBS", ftMemo);
  ds.FieldDefs().Add("LOGO", ftBlob);
  // Definitions take effect here: the data set is now open and empty. A test that adds definitions
  // after this helper has to call CreateDataSet again.
  ds.CreateDataSet();
}

// The walk moves the cursor and leaves it on the last row with Eof true, so callers that need a
// certain row must position again afterwards.
std::vector<int> Pedidos(TClientDataSet& ds) {
  std::vector<int> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("pedido").AsInteger());
  return out;
}

// Returns the program's exit code, or -1 when it did not exit normally, for example when a signal
// ended it. A program that cannot be started gives 127.
int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    // execvp takes pointers to non-const characters, hence the cast. The pointers refer to the
    // strings in argv, which stay alive until the process image is replaced.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    // Descriptor 2 is standard error, so the program's complaints stay out of the test log while
    // its standard output remains visible.
    dup2(devnull, 2);
    execvp(args[0], args.data());
    // Reached only if execvp fails. _exit ends the child without running the exit handlers or
    // flushing the stream buffers it inherited from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DataSet, FieldsConvertCutAndNameTheMissingOne) {
  TClientDataSet ds("Pedidos");
  DefineOrders(ds);
  ds.Append();
  ds.FieldByName("Pedido").SetAsString("57");
  ds.FieldByName("CLIENTE").SetAsString("AÇÚCAR UNIÃO LTDA");  // cut to 10 characters, not bytes
  ds.FieldByName("TOTAL").SetAsString("1234,5678");
  ds.FieldByName("PESO").SetAsFloat(12.5);
  ds.FieldByName("DATA").SetAsDateTime(EncodeDateTime(2024, 3, 7, 14, 30, 0));
  ds.FieldByName("HORA").SetAsString("07/03/2024 14:30:15");
  ds.FieldByName("PAGO").SetAsBoolean(true);
  ds.Post();

  // The ten characters kept take 12 bytes in UTF-8, because Ç and Ú need two bytes each.
  EXPECT_EQ(ds.FieldByName("CLIENTE").AsString(), "AÇÚCAR UNI");
  // Currency counts ten-thousandths, so 1234,5678 is held as the raw number 12345678 without loss.
  EXPECT_EQ(ds.FieldByName("TOTAL").AsCurrency(), Currency::FromRaw(12345678));
  EXPECT_EQ(ds.FieldByName("TOTAL").AsString(), "1234,5678");
  EXPECT_EQ(ds.FieldByName("PESO").AsString(), "12,5");
  EXPECT_EQ(ds.FieldByName("DATA").AsString(), "07/03/2024");  // a date field drops the time
  EXPECT_EQ(ds.FieldByName("HORA").AsString(), "07/03/2024 14:30:15");
  EXPECT_EQ(ds.FieldByName("PEDIDO").AsString(), "57");
  EXPECT_TRUE(ds.FieldByName("OBS").IsNull());
  EXPECT_EQ(ds.FieldByName("OBS").AsString(), "");
  // A Null field reads as the zero of the type asked for, so only IsNull tells it from a stored
  // zero.
  EXPECT_EQ(ds.FieldByName("OBS").AsInteger(), 0);

  // The display mask changes DisplayText alone. In the mask the comma groups thousands and the
  // point marks the decimals, while the output uses the Brazilian signs: 1234.5678 rounds to
  // 1.234,57.
  ds.FieldByName("TOTAL").DisplayFormat = "#,##0.00";
  EXPECT_EQ(ds.FieldByName("TOTAL").DisplayText(), "1.234,57");
  ds.FieldByName("DATA").DisplayFormat = "dd/mm/yy";
  EXPECT_EQ(ds.FieldByName("DATA").DisplayText(), "07/03/24");

  try {
    ds.FieldByName("CHAVE");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Pedidos: Field 'CHAVE' not found");
  }
  // Field setters need an edit state. The two failed conversions below do not end it, so the third
  // setter can still store Null.
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("PEDIDO").SetAsString("5x"), EConvertError);
  EXPECT_THROW(ds.FieldByName("DATA").SetAsString("31/02/2024"), EConvertError);
  ds.FieldByName("PEDIDO").SetAsString("");  // empty text: Null, refused by Post as required
  EXPECT_THROW(ds.Post(), EDatabaseError);
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("PEDIDO").AsInteger(), 57);  // the cancelled edit left the row as it was
  EXPECT_THROW(ds.FieldByName("PEDIDO").SetAsInteger(1), EDatabaseError);  // not in edit mode
}

// Redefined fields are the ones found afterwards; of two fields named alike, the first.
TEST(DataSet, FieldsAreFoundByNameAfterTheyAreRedefined) {
  TClientDataSet ds("Itens");
  DefineOrders(ds);
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add("Codigo", ftString, 10);
  ds.FieldDefs().Add("CODIGO", ftInteger);
  ds.FieldDefs().Add("Valor_Unitario", ftCurrency);
  ds.CreateDataSet();
  EXPECT_EQ(ds.FindField("PEDIDO"), nullptr);
  ASSERT_NE(ds.FindField("codigo"), nullptr);
  // The two definitions differ only in case, so both match the search and index 0 shows that the
  // first one wins.
  EXPECT_EQ(ds.FindField("codigo")->Index(), 0);
  // Comparing addresses shows that FindField hands out the data set's own field object and not a
  // copy.
  EXPECT_EQ(ds.FindField("VALOR_unitario"), &ds.Fields(2));
  // A name must match in full, not as a prefix. FindField answers nullptr for an unknown name,
  // where FieldByName raises.
  EXPECT_EQ(ds.FindField("Valor_Unitari"), nullptr);
  EXPECT_EQ(ds.FindField(""), nullptr);
}

TEST(DataSet, CursorAndEditingFollowTheRuntime) {
  TClientDataSet ds;
  EXPECT_THROW(ds.Open(), EDatabaseError);  // no data packet
  DefineOrders(ds);
  // An empty data set is at its beginning and its end at once, and RecNo is -1. With rows present,
  // RecNo counts from 1.
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), -1);
  EXPECT_THROW(ds.Delete(), EDatabaseError);
  // Values fill the fields in definition order and the fields left over stay Null, so each row
  // here sets just PEDIDO and CLIENTE.
  for (int i = 1; i <= 5; ++i) ds.AppendRecord({i * 10, "C" + IntToStr(i)});
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(Pedidos(ds), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 5);  // Next past the end stays on the last row

  // Row 3 holds 30, so the inserted 25 lands between 20 and 30.
  ds.SetRecNo(3);
  ds.Insert();  // before the current row
  ds.FieldByName("PEDIDO").SetAsInteger(25);
  ds.Next();  // moving posts a modified record
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(Pedidos(ds), (std::vector<int>{10, 20, 25, 30, 40, 50}));

  // Row 2 holds 20. Cancel drops the 21, and Delete then removes that row, so 25 moves up into its
  // place.
  ds.SetRecNo(2);
  ds.Edit();
  ds.FieldByName("PEDIDO").SetAsInteger(21);
  ds.Cancel();
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("PEDIDO").AsInteger(), 25);  // the next row becomes current
  // The last row, 50, has no successor, so deleting it makes the row before it, 40, current.
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.FieldByName("PEDIDO").AsInteger(), 40);
  EXPECT_EQ(Pedidos(ds), (std::vector<int>{10, 25, 30, 40}));
  // The loop needs no Next, since each Delete brings the following row under the cursor. It ends
  // because Eof is true once no row is left.
  ds.First();
  while (!ds.Eof()) ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());

  ds.AppendRecord({1});
  ds.ReadOnly = true;
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Append(), EDatabaseError);
  ds.ReadOnly = false;
  // Emptying removes the rows but keeps the data set open, whereas after Close even counting rows
  // raises.
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.Close();
  EXPECT_THROW(ds.RecordCount(), EDatabaseError);
  EXPECT_EQ(ds.FieldCount(), 9);  // the fields stay defined
}

TEST(DataSet, LocateLookupFilterAndOrder) {
  TClientDataSet ds;
  ds.FieldDefs().Add("NOME", ftString, 20);
  ds.FieldDefs().Add("DB", ftString, 60);
  ds.FieldDefs().Add("ATIVO", ftString, 3);
  ds.FieldDefs().Add("N", ftInteger);
  ds.CreateDataSet();
  ds.AppendRecord({"CORVAN", "srv:/d/corvan.fdb", "SIM", 3});
  ds.AppendRecord({"Bayeux", "srv:/d/bayeux.fdb", "NAO", 1});
  ds.AppendRecord({"Campina", Variant(), "SIM", 2});

  EXPECT_TRUE(ds.Locate("NOME", "Bayeux"));
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Locate("NOME", "bayeux"));
  EXPECT_EQ(ds.RecNo(), 2);  // a failed search does not move
  // With both options "campi" is enough to find Campina; the search above, without options, needs
  // the exact case.
  EXPECT_TRUE(ds.Locate("nome", "campi", loPartialKey | loCaseInsensitive));
  // Several key fields are separated by semicolons and their values are given in the same order.
  EXPECT_TRUE(ds.Locate("NOME;ATIVO", {"CORVAN", "SIM"}));
  EXPECT_TRUE(ds.Locate("DB", Variant()));  // Null matches Null
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Campina");
  EXPECT_TRUE(ds.Locate("N", "1"));  // the key converts to the field's type
  EXPECT_EQ(ds.Lookup("NOME", {"CORVAN"}, "DB").AsString(), "srv:/d/corvan.fdb");
  // A search without a match gives Null, while an unknown field name, as in the next line, is an
  // error.
  EXPECT_TRUE(ds.Lookup("NOME", {"X"}, "DB").IsNull());
  EXPECT_THROW(ds.Locate("CD", "X"), EDatabaseError);

  // CORVAN and Campina are active, but CORVAN has N = 3, so only Campina passes. RecordCount
  // counts the rows that pass the filter.
  ds.SetFilter("ATIVO = 'SIM' and not (N > 2)");
  ds.SetFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Campina");
  // The new text applies at once because filtering is on. Campina passes through its Null DB;
  // 'cor*' does not reach CORVAN until case is ignored, which raises the count to 2.
  ds.SetFilter("DB is null or nome = 'cor*'");
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(ds.RecordCount(), 2);
  // The callback works together with the filter text: it drops Campina, with N = 2, and leaves
  // CORVAN. On its own it would have let Bayeux through too, giving 2.
  ds.SetOnFilterRecord([](TClientDataSet& d) { return d.FieldByName("N").AsInteger() != 2; });
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 3);
  // The text is parsed when it is set, so a bad expression raises even while filtering is off.
  EXPECT_THROW(ds.SetFilter("NOME = "), EDatabaseError);

  ds.SetIndexFieldNames("N");
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("NOME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Bayeux", "Campina", "CORVAN"}));
  // With N = 0 the row sorts ahead of the others, and the cursor goes with it to position 1.
  ds.AppendRecord({"Aracaju", "", "SIM", 0});  // a new row takes its place in the order
  EXPECT_EQ(ds.RecNo(), 1);
  // Ignoring case matters for the result: by plain byte order the lower-case "a" of Campina would
  // sort above the "O" of CORVAN and change places with it in descending order.
  ds.IndexDefs().Add("IDX_NOME", "NOME", ixDescending | ixCaseInsensitive);
  ds.SetIndexName("IDX_NOME");
  names.clear();
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("NOME").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"CORVAN", "Campina", "Bayeux", "Aracaju"}));
  EXPECT_THROW(ds.SetIndexFieldNames("NADA"), EDatabaseError);
  EXPECT_THROW(ds.SetIndexName("IDX_NADA"), EDatabaseError);
}

TEST(DataSet, DataPacketRoundTripsEveryTypeAndIsWellFormedXml) {
  TempDir dir;
  TClientDataSet ds;
  DefineOrders(ds);
  ds.FieldDefs().Add("RDB$DESCRIPTION", ftString, 20);  // not a valid XML name
  ds.FieldDefs().Add("QTD", ftBCD, 2);
  // DefineOrders already created the data set, so it is created again to take in the two
  // definitions added since.
  ds.CreateDataSet();
  // The length is given because the data contains a zero byte, at which a plain C string would
  // end.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\x01\xff", 11);
  ds.Append();
  ds.FieldByName("PEDIDO").SetAsInteger(-7);
  ds.FieldByName("CLIENTE").SetAsString("A&B <\"x\">");
  ds.FieldByName("TOTAL").SetAsCurrency(Currency::FromRaw(123456789));
  ds.FieldByName("PESO").SetAsFloat(0.1);
  // This date has the value 0.0, which must come back as a date and not as Null.
  ds.FieldByName("DATA").SetAsDateTime(EncodeDate(1899, 12, 30));
  ds.FieldByName("HORA").SetAsDateTime(EncodeDateTime(2024, 3, 7, 14, 30, 15, 250));
  ds.FieldByName("PAGO").SetAsBoolean(false);
  // An XML parser turns raw line breaks and tabs inside an attribute into spaces, so the text
  // survives only if they are written as character references.
  ds.FieldByName("OBS").SetAsString("linha 1\r\nlinha 2\tção");
  ds.FieldByName("LOGO").SetAsString(bytes);
  ds.FieldByName("RDB$DESCRIPTION").SetAsString("");
  ds.FieldByName("QTD").SetAsString("3,5");
  ds.Post();
  ds.AppendRecord({8});  // everything else Null

  const std::string file = dir.path + "seg10.data";
  ds.SaveToFile(file);
  // RunProgram gives 127 when xmllint is not installed, so the test also fails on a machine
  // without it.
  EXPECT_EQ(RunProgram({"xmllint", "--noout", file}), 0);

  // The second data set receives no definitions; names, types, sizes and the required mark come
  // from the packet.
  TClientDataSet back;
  back.LoadFromFile(file);
  ASSERT_EQ(back.FieldCount(), ds.FieldCount());
  for (int i = 0; i < ds.FieldCount(); ++i) {
    EXPECT_EQ(back.Fields(i).FieldName(), ds.Fields(i).FieldName());
    EXPECT_EQ(back.Fields(i).DataType(), ds.Fields(i).DataType()) << ds.Fields(i).FieldName();
    EXPECT_EQ(back.Fields(i).Size(), ds.Fields(i).Size()) << ds.Fields(i).FieldName();
  }
  EXPECT_TRUE(back.FieldByName("PEDIDO").Required());
  ASSERT_EQ(back.RecordCount(), 2);
  // Both data sets advance together in the loop, so ds must first return from the row that
  // AppendRecord left current.
  ds.First();
  for (back.First(); !back.Eof(); back.Next(), ds.Next())
    for (int i = 0; i < ds.FieldCount(); ++i)
      EXPECT_EQ(back.Fields(i).Value(), ds.Fields(i).Value()) << ds.Fields(i).FieldName() << " row " << back.RecNo();
  back.First();
  EXPECT_EQ(back.FieldByName("HORA").AsString(), "07/03/2024 14:30:15");
  EXPECT_EQ(back.FieldByName("LOGO").AsString(), bytes);
  EXPECT_FALSE(back.FieldByName("RDB$DESCRIPTION").IsNull());  // empty is not Null

  TClientDataSet copy;
  ds.SetFilter("PEDIDO = 8");
  ds.SetFiltered(true);
  // CopyDataFrom takes the rows the source's filter lets through, here one of two.
  copy.CopyDataFrom(ds);
  EXPECT_EQ(copy.RecordCount(), 1);
  // Null fields are left out of the row element, so a row with only its number carries a single
  // attribute.
  EXPECT_EQ(copy.XMLData().find("<ROW PEDIDO=\"8\"/>") != std::string::npos, true);
}

TEST(DataSet, ReadsForeignPacketsAndRejectsBrokenOnes) {
  // A packet from the host: Windows-1252 bytes without a declaration, bookkeeping attributes.
  const std::string packet =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"30\"/>"
      "<FIELD attrname=\"CURRENT_DATE\" fieldtype=\"date\"/>"
      "<FIELD attrname=\"VALOR\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"
      "</FIELDS><PARAMS LCID=\"1046\"/></METADATA><ROWDATA>"
      "<ROW RowState=\"4\" NOME=\"Jo\xE3o &amp; Filhos\" CURRENT_DATE=\"20240307\" VALOR=\"10.5\"/>"
      "</ROWDATA></DATAPACKET>";
  TClientDataSet ds("seg00");
  ds.SetXMLData(packet);
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "João & Filhos");
  EXPECT_EQ(ds.FieldByName("current_date").AsDateTime(), EncodeDate(2024, 3, 7));
  // Numbers in a packet use a point whatever the display format; 10.5 becomes 105000
  // ten-thousandths.
  EXPECT_EQ(ds.FieldByName("VALOR").AsCurrency(), Currency::FromRaw(105000));

  // In turn: text that is no XML, a wrong root element, metadata without fields, a letter in an
  // integer field, an unsupported field type and an external entity.
  const char* broken[] = {
      "not xml",
      "<DATA/>",
      "<DATAPACKET><METADATA/></DATAPACKET>",
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS></METADATA>"
      "<ROWDATA><ROW N=\"x\"/></ROWDATA></DATAPACKET>",
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>",
      "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><DATAPACKET><METADATA><FIELDS>"
      "<FIELD attrname=\"N\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA><ROW N=\"&e;\"/></ROWDATA></DATAPACKET>",
  };
  for (const char* b : broken) {
    TClientDataSet bad("seg07");
    try {
      bad.SetXMLData(b);  // an external entity is refused, never fetched
      ADD_FAILURE() << "loaded " << b;
    } catch (const EDatabaseError& e) {
      // Only the start of the message is fixed: the data set's name and the common phrase. What
      // follows depends on the cause.
      EXPECT_TRUE(StartsStr("seg07: Invalid data packet: ", e.what())) << e.what();
    }
    // A failed load leaves the data set closed.
    EXPECT_FALSE(bad.Active());
  }
  EXPECT_THROW(ds.LoadFromFile("/nonexistent/seg00.data"), EFOpenError);
}

TEST(DataSet, ListenersHearChangesAndDisableControlsBatchesThem) {
  TClientDataSet ds;
  std::vector<TDataEvent> heard;
  // The listener writes into heard by reference, so heard must outlive its registration. The
  // returned id is what RemoveListener needs.
  int id = ds.AddListener([&](TDataEvent e) { heard.push_back(e); });
  DefineOrders(ds);
  // Clearing and adding nine definitions raises no event of its own; listeners hear a single
  // LayoutChange for the whole of DefineOrders.
  EXPECT_EQ(heard, (std::vector<TDataEvent>{TDataEvent::LayoutChange}));
  heard.clear();
  ds.DisableControls();
  for (int i = 0; i < 100; ++i) ds.AppendRecord({i});
  ds.EnableControls();
  // The hundred appended rows are reported as one DataSetChange, not as a hundred.
  EXPECT_EQ(heard, (std::vector<TDataEvent>{TDataEvent::DataSetChange}));
  heard.clear();
  ds.First();
  ds.Next();
  EXPECT_EQ(heard, (std::vector<TDataEvent>{TDataEvent::Scroll, TDataEvent::Scroll}));
  ds.RemoveListener(id);
  ds.Next();
  EXPECT_EQ(heard.size(), 2u);
  // Cell takes row and column counted from 0, unlike RecNo, so rows 0 to 99 are valid and 100
  // raises.
  EXPECT_EQ(ds.Cell(1, 0).AsInteger(), 1);
  EXPECT_THROW(ds.Cell(100, 0), EListError);
}
