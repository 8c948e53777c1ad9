#pragma once
// Joins the dynamo editors to one another and to the shell: the Dynamo Manager opens the real
// wizard and data source dialog and releases the main tool bar's "Dynamo Manager" button when it
// closes; the data source dialog opens the real SQL editor, which reads the designer's metadata
// cache. Each window reaches the application object the editors were installed with.
namespace modDynamoEditors {

// The main tool bar's "Dynamo Manager" button (counted from 1).
inline constexpr int kDynamoManagerButton = 12;

void Connect();

}  // namespace modDynamoEditors
