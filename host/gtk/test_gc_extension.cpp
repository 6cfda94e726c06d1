// The test build's web process extension: on the test hook's request it runs a full,
// synchronous collection of a page's JavaScript heap and hands freed memory back to the
// system, so that memory tests read what the page still holds rather than what the
// collector has not reached yet (as a browser test asks its engine to collect first).
// Only the test build loads it; the shipped program has no web process extension.
#include <JavaScriptCore/JSBase.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

// Exported by JavaScriptCore for test harnesses; not in its public headers.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

constexpr const char* kCollect = "velmora-test.collect";

gboolean onMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kCollect) != 0) return FALSE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) JSSynchronousGarbageCollectForDebugging(context);
  malloc_trim(0);
  webkit_user_message_send_reply(message, webkit_user_message_new(kCollect, nullptr));
  return TRUE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
