<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Record of the run</source>
        <translation>本次运行的记录</translation>
    </message>
    <message>
        <source>&amp;Save Report...</source>
        <translation>保存报告(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>Plain text (*.txt)</source>
        <translation>纯文本 (*.txt)</translation>
    </message>
    <message>
        <source>JSON Lines, as rivuva-shred --report writes (*.jsonl)</source>
        <translation>JSON Lines，与 rivuva-shred --report 写出的相同 (*.jsonl)</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>保存报告</translation>
    </message>
    <message>
        <source>Method: %1</source>
        <translation>方法：%1</translation>
    </message>
    <message>
        <source>Verified: yes, every file was read back after its last pass</source>
        <translation>已校验：是，每个文件在最后一遍之后都已读回核对</translation>
    </message>
    <message>
        <source>Verified: no</source>
        <translation>已校验：否</translation>
    </message>
    <message>
        <source>Files erased: %1 (%2)</source>
        <translation>已擦除文件：%1 个（%2）</translation>
    </message>
    <message>
        <source>Folders removed: %1</source>
        <translation>已删除文件夹：%1 个</translation>
    </message>
    <message>
        <source>Warnings: %1</source>
        <translation>警告：%1 条</translation>
    </message>
    <message>
        <source>Not erased: %1 of %2 rows</source>
        <translation>未擦除：%2 行中的 %1 行</translation>
    </message>
    <message>
        <source>, %1 entries inside folders</source>
        <translation>，文件夹内 %1 项</translation>
    </message>
    <message>
        <source>Not found: %1</source>
        <translation>未找到：%1</translation>
    </message>
    <message>
        <source>Started: %1</source>
        <translation>开始时间：%1</translation>
    </message>
    <message>
        <source>Time taken: %1</source>
        <translation>用时：%1</translation>
    </message>
    <message>
        <source>The report could not be saved to %1: %2</source>
        <translation>无法将报告保存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>Version 1.0</source>
        <translation>版本 1.0</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Standard: 3 overwrite passes (zeros, ones, random data)</source>
        <translation>标准：覆写 3 遍（全零、全一、随机数据）</translation>
    </message>
    <message>
        <source>Military: 20 random renames, 7 overwrite passes, truncation</source>
        <translation>军用：随机重命名 20 次，覆写 7 遍，截断</translation>
    </message>
    <message>
        <source>NSA: the content scrambled once in place with AES-192</source>
        <translation>NSA：用 AES-192 原地加密打乱内容一遍</translation>
    </message>
    <message>
        <source>Overwrites the whole file three times, with zeros, ones and random bytes, flushing each pass to the disk, then deletes it.</source>
        <translation>用全零、全一和随机字节将整个文件覆写三遍，每遍都写入磁盘，然后删除文件。</translation>
    </message>
    <message>
        <source>Renames the file twenty times to random names, overwrites it seven times (FF, 00, FF, 00, FF, 00, F6), each pass on the disk before the next, cuts it to zero length and deletes it.</source>
        <translation>将文件随机重命名二十次，覆写七遍（FF、00、FF、00、FF、00、F6），每遍写入磁盘后才开始下一遍，截断为零长度并删除。</translation>
    </message>
    <message>
        <source>Replaces the content in place, once, with its AES-192 encryption under a key made from a fresh random salt, then deletes the file. One pass: the quickest method.</source>
        <translation>用新的随机盐生成的密钥，将内容原地替换为其 AES-192 密文一次，然后删除文件。只需一遍：最快的方法。</translation>
    </message>
    <message>
        <source>Please add files or folders to erase!</source>
        <translation>请添加要擦除的文件或文件夹！</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Are you sure you want to erase the file/folder permanently?
Please note the file/folder erased can&apos;t be recovered.</source>
        <translation>确定要永久擦除这些文件/文件夹吗？
请注意，擦除的文件/文件夹无法恢复。</translation>
    </message>
    <message>
        <source>Erasing complete!</source>
        <translation>擦除完成！</translation>
    </message>
    <message>
        <source>Erasing finished, but not everything could be erased: %1 of %2 rows erased.</source>
        <translation>擦除结束，但并非全部都能擦除：%2 行中已擦除 %1 行。</translation>
    </message>
    <message>
        <source>Erasing was cancelled: %1 of %2 rows erased.</source>
        <translation>擦除已取消：%2 行中已擦除 %1 行。</translation>
    </message>
    <message>
        <source>Every row was erased, with warnings.</source>
        <translation>所有行都已擦除，但有警告。</translation>
    </message>
    <message>
        <source>Not erased:</source>
        <translation>未擦除：</translation>
    </message>
    <message>
        <source>Warnings:</source>
        <translation>警告：</translation>
    </message>
    <message>
        <source>Not found:</source>
        <translation>未找到：</translation>
    </message>
    <message>
        <source>the file is left under this name; the row now names it</source>
        <translation>文件以此名称留下；该行现在指向它</translation>
    </message>
    <message>
        <source>Erasing is still going on.
Stop erasing and close? The file in hand is left as it is when stopped, and the rows not reached yet are not touched.</source>
        <translation>擦除仍在进行。
停止擦除并关闭吗？正在处理的文件保持停止时的状态，尚未处理的行不会被改动。</translation>
    </message>
    <message>
        <source>An unknown error occurred.</source>
        <translation>发生了未知错误。</translation>
    </message>
    <message>
        <source>Select directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Verify after erasing</source>
        <translation>擦除后校验</translation>
    </message>
    <message>
        <source>Wipe Free Space...</source>
        <translation>擦除剩余空间...</translation>
    </message>
    <message>
        <source>Fill the free space of the file system that holds
%1
with random data, so that what deleted files left there is overwritten?
The disk is full until the wipe ends, which can take a long time; everything written is released at the end.</source>
        <translation>用随机数据填满以下位置所在文件系统的剩余空间
%1
以覆写已删除文件留下的内容吗？
在擦除结束前磁盘将处于已满状态，这可能需要很长时间；结束时写入的一切都会被释放。</translation>
    </message>
    <message>
        <source>Filling the free space with random data</source>
        <translation>正在用随机数据填充剩余空间</translation>
    </message>
    <message>
        <source>Filling the last gaps with small files</source>
        <translation>正在用小文件填充最后的空隙</translation>
    </message>
    <message>
        <source>Wiping free space complete!</source>
        <translation>剩余空间擦除完成！</translation>
    </message>
    <message>
        <source>Wiping free space is still going on.
Stop it and close? Everything written so far is released.</source>
        <translation>剩余空间擦除仍在进行。
停止并关闭吗？目前写入的一切都会被释放。</translation>
    </message>
    <message>
        <source>The settings file %1 is damaged:
%2

Set it aside (renamed %3.damaged-&lt;date&gt;-&lt;time&gt; beside it) and start a fresh one, or go on without keeping settings this time?</source>
        <translation>设置文件 %1 已损坏：
%2

要把它放到一旁（在原处改名为 %3.damaged-&lt;日期&gt;-&lt;时间&gt;）并新建一个，还是这次不保存设置继续？</translation>
    </message>
    <message>
        <source>The settings file %1 cannot be used:
%2</source>
        <translation>设置文件 %1 无法使用：
%2</translation>
    </message>
    <message>
        <source>Set Aside and Start Afresh</source>
        <translation>放到一旁并新建</translation>
    </message>
    <message>
        <source>Go On Without Settings</source>
        <translation>不保存设置继续</translation>
    </message>
    <message>
        <source>cannot set it aside: </source>
        <translation>无法把它放到一旁：</translation>
    </message>
</context>
<context>
    <name>ui::TEraseList</name>
    <message>
        <source>File / Folder</source>
        <translation>文件 / 文件夹</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
</context>
<context>
    <name>ui::THelpWindow</name>
    <message>
        <source>%1 Help</source>
        <translation>%1 帮助</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>ui::TProgressBox</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Item %1 of %2</source>
        <translation>第 %1 项，共 %2 项</translation>
    </message>
    <message>
        <source>Time left: not known yet</source>
        <translation>剩余时间：尚不可知</translation>
    </message>
    <message>
        <source>Time left: %1</source>
        <translation>剩余时间：%1</translation>
    </message>
    <message>
        <source>Pass %1 of %2</source>
        <translation>第 %1 遍，共 %2 遍</translation>
    </message>
    <message>
        <source>%1 of %2 written</source>
        <translation>已写入 %1，共 %2</translation>
    </message>
    <message>
        <source> at %1/s</source>
        <translation>，速度 %1/s</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>Time elapsed: %1</source>
        <translation>已用时间：%1</translation>
    </message>
</context>
<context>
    <name>ui::TRunCensus</name>
    <message>
        <source>Method: %1</source>
        <translation>方法：%1</translation>
    </message>
    <message>
        <source>1 file row</source>
        <translation>1 个文件行</translation>
    </message>
    <message>
        <source>%1 file rows</source>
        <translation>%1 个文件行</translation>
    </message>
    <message>
        <source> (%1)</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>, 1 folder row</source>
        <translation>，1 个文件夹行</translation>
    </message>
    <message>
        <source>, %1 folder rows</source>
        <translation>，%1 个文件夹行</translation>
    </message>
    <message>
        <source>In the folders: counting... %1 files, %2 so far</source>
        <translation>文件夹内：正在统计... 目前 %1 个文件，%2</translation>
    </message>
    <message>
        <source>In the folders: more than %1 files, more than %2</source>
        <translation>文件夹内：超过 %1 个文件，超过 %2</translation>
    </message>
    <message>
        <source>In the folders: %1 files, %2</source>
        <translation>文件夹内：%1 个文件，%2</translation>
    </message>
</context>
<context>
    <name>ui::TfrmAbout</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Freeware. Copyright (C) Tessly.</source>
        <translation>免费软件。版权所有 (C) Tessly。</translation>
    </message>
    <message>
        <source>WebSite:</source>
        <translation>网站：</translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>电子邮件：</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ui::TfrmWipe</name>
    <message>
        <source>Add Files</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>添加文件夹</translation>
    </message>
    <message>
        <source>Delete Listing</source>
        <translation>删除列表项</translation>
    </message>
    <message>
        <source>Delete Unselected</source>
        <translation>删除未选项</translation>
    </message>
    <message>
        <source>Delete All Listing</source>
        <translation>删除全部列表项</translation>
    </message>
    <message>
        <source>&amp;Erase Now</source>
        <translation>立即擦除(&amp;E)</translation>
    </message>
    <message>
        <source>Website...</source>
        <translation>网站...</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>关于...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Last Report...</source>
        <translation>上次报告...</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>帮助内容</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>网站</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Select shredding patterns:</source>
        <translation>选择粉碎方式：</translation>
    </message>
    <message>
        <source>Shredding method</source>
        <translation>粉碎方式</translation>
    </message>
    <message>
        <source>Erase Now</source>
        <translation>立即擦除</translation>
    </message>
    <message>
        <source>&amp;Files</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Its arrow opens Delete Unselected and Delete All Listing</source>
        <translation>其箭头打开“删除未选项”和“删除全部列表项”</translation>
    </message>
    <message>
        <source>Erase list</source>
        <translation>擦除列表</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>文件：%1</translation>
    </message>
</context>
</TS>
