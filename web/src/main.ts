// The page's entry: mounts the app into the #app element of index.html and loads the theme's
// colours and fonts. The native side loads this page into the window's web view.

import { mount } from "svelte";
import App from "./App.svelte";
import "./theme/app.css";

const target = document.getElementById("app");
if (!target) throw new Error("the page has no #app element");

export default mount(App, { target });
