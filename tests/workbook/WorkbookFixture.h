#pragma once
// The parts of small workbooks written by the tests themselves, to be put into a zip with MakeZip:
// what a spreadsheet does not write, and what a damaged or hostile file holds.

#include <string>
#include <vector>

#include "PostalDataFixture.h"

namespace sorano::test {

// The parts of a minimal workbook around the given sheets (part texts of xl/worksheets/sheetN.xml
// in order, named "Sheet1", "Sheet2", ...), with `sharedStrings` and `styles` when not empty.
inline std::vector<ZipItem> WorkbookItems(const std::vector<std::string>& sheets,
                                          const std::string& sharedStrings = {},
                                          const std::string& styles = {}) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<ZipItem> items;
  items.push_back({"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
  items.push_back({"_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string workbook = "<?xml version=\"1.0\"?><workbook " + ns + "><sheets>";
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    workbook += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    items.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[k]});
  }
  if (!sharedStrings.empty()) {
    rels += "<Relationship Id=\"rS\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    items.push_back({"xl/sharedStrings.xml", sharedStrings});
  }
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rT\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    items.push_back({"xl/styles.xml", styles});
  }
  workbook += "</sheets></workbook>";
  rels += "</Relationships>";
  items.push_back({"xl/workbook.xml", workbook});
  items.push_back({"xl/_rels/workbook.xml.rels", rels});
  return items;
}

// A sheet part whose sheetData is `rows` (the <row> elements).
inline std::string SheetXml(const std::string& rows, const std::string& after = {}) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

}  // namespace sorano::test
