// Tells the contents pane which topic is on show, when the topic is shown in the frame page.
window.addEventListener("load", function () {
  var contents = window.parent && window.parent !== window ? window.parent.frames["toc"] : null;
  var file = location.pathname.substring(location.pathname.lastIndexOf("/") + 1);
  if (contents && contents.highlightTopic) contents.highlightTopic(file);
});
