// The topics of the help, with the words the search page looks in.
var HELP_TOPICS = [
  { file: "welcome.htm", title: "Welcome", words: "overview main window start help" },
  { file: "getting-started.htm", title: "Getting started", words: "first steps log in customer invoice" },
  { file: "customers.htm", title: "Customers", words: "customer list address terms fields" },
  { file: "invoices.htm", title: "Invoices", words: "invoice post number total articles fields" },
  { file: "reports.htm", title: "Reports", words: "report filter expression period export" },
  { file: "settings.htm", title: "Settings", words: "settings options configuration file printer" },
  { file: "links.htm", title: "Links that leave the help", words: "print pdf manual web site pop-up window" },
  { file: "frames.htm", title: "Inner frames", words: "frame inner page" },
  { file: "search.htm", title: "Search", words: "search find" }
];
